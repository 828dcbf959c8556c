// The block codec used for save data (the four QSSnp calls), backed by snappy.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mireta::resource {

// The largest output compressing `input_length` bytes can produce.
std::size_t compressed_length(std::size_t input_length);
// Compresses into `output` (capacity *output_length, at least
// compressed_length(input_length)); stores the produced length. 0 ok.
int compress(const std::uint8_t* input, std::size_t input_length, std::uint8_t* output,
             std::size_t* output_length);
// Uncompresses into `output` (capacity *output_length); stores the length.
// 0 on success, non-zero when the input is damaged or the output too small.
int uncompress(const std::uint8_t* input, std::size_t input_length, std::uint8_t* output,
               std::size_t* output_length);
// The length `input` uncompresses to. 0 ok, non-zero for a damaged header.
int uncompressed_length(const std::uint8_t* input, std::size_t input_length, std::size_t* result);

}  // namespace mireta::resource
