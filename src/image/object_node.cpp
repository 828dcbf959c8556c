/*
 * Keeps each parent's children in a doubly linked list sorted by order_key and finds nodes by
 * slash-separated paths. Matching compares a hash whose top bit marks groups, then the name
 * itself, so a group and a leaf may share a name. Re-ordering unlinks and re-inserts a node, which
 * keeps the sort.
 */
#include "image/object_node.h"

#include "base/message_numbers.h"
#include "base/messages.h"
#include "base/qbn_format.h"

namespace mireta::image {
namespace {

std::string_view last_element(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool matches(const ObjectNode& node, std::uint32_t hash, std::string_view name) {
  return node.name_hash == hash && node.name == name;
}

ObjectNode* find_group_child(ObjectNode& parent, std::string_view name) {
  // Hashing with the group bit set means only group children can match.
  const std::uint32_t hash = node_name_hash(name, true);
  for (ObjectNode* c = parent.first_child; c != nullptr; c = c->next) {
    if (matches(*c, hash, name)) return c;
  }
  return nullptr;
}

ObjectNode* find_last(ObjectNode& parent, std::string_view name, NodeKind kind) {
  // kLeaf tests only the leaf hash, kGroup only the group hash and kEither both; the first match
  // in key order is returned.
  const std::uint32_t leaf_hash = node_name_hash(name, false);
  for (ObjectNode* c = parent.first_child; c != nullptr; c = c->next) {
    const bool leaf_match = matches(*c, leaf_hash, name);
    const bool group_match = matches(*c, leaf_hash | kGroupHashBit, name);
    if ((kind != NodeKind::kGroup && leaf_match) || (kind != NodeKind::kLeaf && group_match))
      return c;
  }
  return nullptr;
}

}  // namespace

std::uint32_t node_name_hash(std::string_view name, bool is_group) {
  // Clearing the top bit first leaves it only for the group flag, so leaf_hash | kGroupHashBit
  // equals a group's hash.
  const std::uint32_t h = qbn::murmur_hash2(name) & ~kGroupHashBit;
  return is_group ? (h | kGroupHashBit) : h;
}

void insert_child(ObjectNode& parent, ObjectNode& node, std::int64_t order_key) {
  node.parent = &parent;
  node.order_key = order_key;
  // Passes every sibling whose key is not greater, so with keys 1, 3, 3, 5 a node keyed 3 goes
  // between the second 3 and the 5. The node must not already be linked.
  ObjectNode* after = parent.first_child;
  while (after != nullptr && after->order_key <= order_key) after = after->next;
  node.next = after;
  node.prev = after != nullptr ? after->prev : parent.last_child;
  if (node.prev != nullptr) {
    node.prev->next = &node;
  } else {
    parent.first_child = &node;
  }
  if (after != nullptr) {
    after->prev = &node;
  } else {
    parent.last_child = &node;
  }
  ++parent.child_count;
}

void unlink_node(ObjectNode& node) {
  ObjectNode* parent = node.parent;
  if (parent == nullptr) return;
  if (node.prev != nullptr) {
    node.prev->next = node.next;
  } else {
    parent->first_child = node.next;
  }
  if (node.next != nullptr) {
    node.next->prev = node.prev;
  } else {
    parent->last_child = node.prev;
  }
  // Links are cleared so that the node can be inserted again.
  node.prev = node.next = nullptr;
  node.parent = nullptr;
  --parent->child_count;
}

void set_order_key(ObjectNode& node, std::int64_t key) {
  ObjectNode* parent = node.parent;
  if (parent == nullptr) {
    node.order_key = key;
    return;
  }
  // Among equal keys the node ends up last.
  unlink_node(node);
  insert_child(*parent, node, key);
}

void swap_order_keys(ObjectNode& a, ObjectNode& b) {
  // Both keys are read before either is set, since set_order_key changes them.
  const std::int64_t key_a = a.order_key;
  const std::int64_t key_b = b.order_key;
  set_order_key(a, key_b);
  set_order_key(b, key_a);
}

ObjectNode* find_parent(std::string_view path, ObjectNode& top, Messages& messages) {
  ObjectNode* group = &top;
  std::size_t start = 0;
  // For "W0/bg/face" this finds W0 under top, then bg, and returns bg; with no slash it returns
  // top.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', start)) {
    const std::string_view element = path.substr(start, slash - start);
    group = find_group_child(*group, element);
    if (group == nullptr) {
      messages.show_message_args(msg::kNoSuchGroup, true, element);
      return nullptr;
    }
    start = slash + 1;
  }
  return group;
}

ObjectNode* find_node(ObjectNode& top, std::string_view path, NodeKind kind, Messages& messages) {
  // An empty path gives nullptr without a message.
  if (path.empty()) return nullptr;
  ObjectNode* parent = find_parent(path, top, messages);
  return parent == nullptr ? nullptr : find_last(*parent, last_element(path), kind);
}

ObjectNode* create_node(ObjectNode& top, std::string_view path, bool is_group,
                        std::int64_t order_key, Messages& messages) {
  if (path.empty()) {
    messages.show_message(msg::kPathMissing, true);
    return nullptr;
  }
  ObjectNode* parent = find_parent(path, top, messages);
  if (parent == nullptr) return nullptr;
  // No sibling of the same name is checked for; lookups return the first one in key order.
  auto* node = new ObjectNode;
  node->name = std::string(last_element(path));
  node->name_hash = node_name_hash(node->name, is_group);
  node->is_group = is_group ? 1 : 0;
  insert_child(*parent, *node, order_key);
  return node;
}

void free_subtree(ObjectNode* node) {
  if (node == nullptr) return;
  ObjectNode* child = node->first_child;
  while (child != nullptr) {
    // Saved before the child is freed; the node itself is not unlinked from its own parent.
    ObjectNode* next = child->next;
    free_subtree(child);
    child = next;
  }
  delete node;
}

}  // namespace mireta::image
