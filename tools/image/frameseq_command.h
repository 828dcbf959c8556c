// mireta-image frameseq: PNG pictures into one frame-sequence file.
#pragma once

#include <string>
#include <vector>

// args: OUT [--alpha] [--values A B C] [--quality Q] FRAME.png...
int frameseq_command(const std::vector<std::string>& args);
