// Nodes of the four named trees: sorted sibling lists, typed lookup by
// resolved path, creation and re-ordering.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mireta {
class Messages;
}

namespace mireta::image {

struct Layer;

inline constexpr std::uint32_t kGroupHashBit = 0x80000000u;

enum class NodeKind : std::uint8_t { kLeaf = 0, kGroup = 1, kEither = 2 };

struct ObjectNode {
  ObjectNode* first_child = nullptr;
  ObjectNode* last_child = nullptr;
  ObjectNode* prev = nullptr;
  ObjectNode* next = nullptr;
  ObjectNode* parent = nullptr;
  std::string name;
  std::uint32_t name_hash = 0;  // top bit: group
  std::int32_t child_count = 0;
  std::int64_t order_key = 0;
  std::uint8_t is_group = 0;
  Layer* layer = nullptr;   // display tree payload
  void* payload = nullptr;  // task, sound and menu tree records (owned by their subsystems)
};

// MurmurHash2 of the name with the top bit cleared, then set for groups.
std::uint32_t node_name_hash(std::string_view name, bool is_group);

// Sorted insertion after every sibling whose key is not greater.
void insert_child(ObjectNode& parent, ObjectNode& node, std::int64_t order_key);
void unlink_node(ObjectNode& node);
void set_order_key(ObjectNode& node, std::int64_t key);
void swap_order_keys(ObjectNode& a, ObjectNode& b);

// Lookup by a resolved path ("W0/bg/face"). Every element but the last must
// be an existing group (fatal 100230 naming it otherwise); a missing last
// element gives nullptr silently.
ObjectNode* find_node(ObjectNode& top, std::string_view path, NodeKind kind, Messages& messages);
ObjectNode* find_parent(std::string_view path, ObjectNode& top, Messages& messages);
// Creates the last element of `path` under its parent; nullptr when the
// parent is missing (reported).
ObjectNode* create_node(ObjectNode& top, std::string_view path, bool is_group,
                        std::int64_t order_key, Messages& messages);

// Frees the node's children (recursively) and the node; layers are not touched.
void free_subtree(ObjectNode* node);

}  // namespace mireta::image
