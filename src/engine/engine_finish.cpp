// What happens after shutdown: restart, the variable dump, the screenshot.
#include <cstdio>

#include "engine/engine.h"
#include "persist/folders.h"
#include "platform/files.h"
#include "vm/compiled_program.h"

namespace mireta {

void Engine::finish_run() {
  if (flags_.restart && game_.folders) restart_program();
  if (!options_.dump_variables_path.empty()) write_variable_dump();
  if (!options_.screenshot_path.empty()) windows_.write_screenshot();
  locks_.release_all();
}

void Engine::restart_program() {
  // The game folder is an argument here, so the new process gets it again,
  // with the options that shape how it runs.
  std::vector<std::string> argv{game_.folders->executable_path};
  if (options_.headless) argv.push_back("--headless");
  if (!options_.save_dir.empty()) argv.insert(argv.end(), {"--save-dir", options_.save_dir});
  if (options_.script_key) {
    char key[16];
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(*options_.script_key));
    argv.insert(argv.end(), {"--script-key", key});
  }
  // The player's choices; the switches among them come without a value.
  for (const auto& [key, value] : options_.player_settings) {
    argv.push_back("--" + key);
    if (key != "fullscreen" && key != "no-sound") argv.push_back(value);
  }
  if (!options_.log_path.empty()) argv.insert(argv.end(), {"--log", options_.log_path});
  argv.push_back("--");
  argv.push_back(game_.folders->executable_folder);
  platform_.spawner().spawn(argv);
}

void Engine::write_variable_dump() {
  std::string json = game_.program ? vm::variables_to_json(game_.program->variables())
                                   : std::string("{\"variables\":[]}");
  if (json.empty() || json.back() != '\n') json += '\n';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(json.data());
  if (!platform::write_file_atomic(options_.dump_variables_path, {bytes, json.size()})) {
    std::fprintf(stderr, "mireta: could not write %s\n", options_.dump_variables_path.c_str());
  }
}

}  // namespace mireta
