/*
 * Thin wrappers over the snappy C interface that take byte pointers instead of char pointers. Each
 * turns snappy's status into 0 for SNAPPY_OK and 1 for any other status. output_length is passed
 * through, so it goes in as the buffer capacity and comes back as the produced length.
 */
#include "resource/block_codec.h"

#include <snappy-c.h>

namespace mireta::resource {

namespace {

// Both overloads only reinterpret the pointer for the char-based snappy calls; no bytes are
// copied.
const char* as_chars(const std::uint8_t* bytes) {
  return reinterpret_cast<const char*>(bytes);
}
char* as_chars(std::uint8_t* bytes) {
  return reinterpret_cast<char*>(bytes);
}

}  // namespace

std::size_t compressed_length(std::size_t input_length) {
  return snappy_max_compressed_length(input_length);
}

int compress(const std::uint8_t* input, std::size_t input_length, std::uint8_t* output,
             std::size_t* output_length) {
  return snappy_compress(as_chars(input), input_length, as_chars(output), output_length) ==
                 SNAPPY_OK
             ? 0
             : 1;
}

int uncompress(const std::uint8_t* input, std::size_t input_length, std::uint8_t* output,
               std::size_t* output_length) {
  return snappy_uncompress(as_chars(input), input_length, as_chars(output), output_length) ==
                 SNAPPY_OK
             ? 0
             : 1;
}

int uncompressed_length(const std::uint8_t* input, std::size_t input_length, std::size_t* result) {
  return snappy_uncompressed_length(as_chars(input), input_length, result) == SNAPPY_OK ? 0 : 1;
}

}  // namespace mireta::resource
