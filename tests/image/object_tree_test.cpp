// Path resolution, sorted siblings, typed lookup, layer sharing and deletion,
// dirty marking and the pending-property pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/layer.h"
#include "image/object_path.h"
#include "image/object_trees.h"
#include "image_test_support.h"

namespace mireta::image {
namespace {

struct PathCase {
  const char* path;
  const char* expected;
  PathKind kind;
};

// Expected results show these rules: a trailing "/" asks for a group, a leading ":" or ":/" starts
// from the root and ignores the base, and "/bg" stays under W0. Each ".." followed by more path
// drops one step, and steps above the root stop there, so "../../../x" gives "x". "a//b", ".name"
// and a final "a/.." are kept as written.
TEST(ResolvePath, AgainstBaseW0) {
  const PathCase cases[] = {
      {"bg", "W0/bg", PathKind::kLeaf},
      {"bg/", "W0/bg", PathKind::kGroup},
      {":W1/bg", "W1/bg", PathKind::kLeaf},
      {":/W1/bg", "W1/bg", PathKind::kLeaf},
      {"/bg", "W0/bg", PathKind::kLeaf},
      {"a/../b", "W0/b", PathKind::kLeaf},
      {"./a", "W0/a", PathKind::kLeaf},
      {"../x", "x", PathKind::kLeaf},
      {"../../../x", "x", PathKind::kLeaf},
      {"a//b", "W0/a//b", PathKind::kLeaf},
      {".name", "W0/.name", PathKind::kLeaf},
      {"a/..", "W0/a/..", PathKind::kLeaf},
      {":", "", PathKind::kLeaf},
      {"a b", "W0/a b", PathKind::kLeaf},
      {"\x83\x41/x", "W0/\x83\x41/x", PathKind::kLeaf},
  };
  for (const auto& c : cases) {
    RecordedMessages rec;
    // The output starts as "stale", so each case checks that the whole string is replaced; ":"
    // must leave it empty.
    std::string out = "stale";
    EXPECT_EQ(resolve_path(out, c.path, "W0", false, rec.get()), c.kind) << c.path;
    EXPECT_EQ(out, c.expected) << c.path;
    // None of these inputs, odd ones included, may report a message.
    EXPECT_TRUE(rec.numbers().empty()) << c.path;
  }
}

TEST(ResolvePath, EmptyBaseAndSpaces) {
  RecordedMessages rec;
  std::string out;
  // With an empty base the path comes back unprefixed, with no leading "/".
  EXPECT_EQ(resolve_path(out, "task", "", false, rec.get()), PathKind::kLeaf);
  EXPECT_EQ(out, "task");
  // The fourth argument decides whether spaces are allowed: with true "a b/c" resolves, with false
  // the same path fails and reports message 100242.
  EXPECT_EQ(resolve_path(out, "a b/c", "W0", true, rec.get()), PathKind::kLeaf);
  EXPECT_EQ(out, "W0/a b/c");
  EXPECT_EQ(resolve_path(out, "a b/c", "W0", false, rec.get()), PathKind::kError);
  EXPECT_EQ(rec.numbers(), std::vector<std::uint32_t>{100242});
  rec.clear();
  // A 300-character name with a trailing "/" fails with that same single message.
  EXPECT_EQ(resolve_path(out, std::string(300, 'a') + "/", "W0", false, rec.get()),
            PathKind::kError);
  EXPECT_EQ(rec.numbers(), std::vector<std::uint32_t>{100242});
}

// Each test gets fresh trees created at 640x480. make puts a node under the display tree's top and
// gives it a new layer. keys lists the order keys of a parent's children in sibling order.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(trees.create(640, 480, rec.get())); }
  ObjectNode& top() { return trees.display.top; }
  ObjectNode* make(const char* path, bool group, std::int64_t key) {
    ObjectNode* n = create_node(top(), path, group, key, rec.get());
    // A node that fails to be created gets no layer, so make can return null without crashing.
    if (n != nullptr) new_layer(*n);
    return n;
  }
  std::vector<std::int64_t> keys(ObjectNode& parent) {
    std::vector<std::int64_t> out;
    for (ObjectNode* c = parent.first_child; c != nullptr; c = c->next) out.push_back(c->order_key);
    return out;
  }
  RecordedMessages rec;
  ObjectTrees trees;
  // Left empty by default; tests assign callbacks to count release_gpu and display_changed calls.
  LayerHooks hooks;
};

TEST_F(TreeTest, StartUpNodes) {
  EXPECT_NE(find_node(top(), "W0", NodeKind::kGroup, rec.get()), nullptr);
  EXPECT_EQ(top().layer->width(), 640);
  EXPECT_NE(find_node(trees.task.top, "SYSTEM", NodeKind::kLeaf, rec.get()), nullptr);
  // The sound tree starts with exactly two children, kept in key order.
  EXPECT_EQ(keys(trees.sound.top), (std::vector<std::int64_t>{0, 999999999}));
  EXPECT_NE(find_node(trees.menu.top, "M0", NodeKind::kGroup, rec.get()), nullptr);
}

// Inserting keys 5, 3, 5, 1 gives 1, 3, 5, 5, with the later 5 after the earlier one, so a child
// with an equal key goes after existing ones.
TEST_F(TreeTest, EqualKeysGoAfterAndReorderingMoves) {
  ObjectNode* w0 = find_node(top(), "W0", NodeKind::kGroup, rec.get());
  ObjectNode* first5 = make("W0/a", false, 5);
  make("W0/b", false, 3);
  ObjectNode* second5 = make("W0/c", false, 5);
  make("W0/d", false, 1);
  EXPECT_EQ(keys(*w0), (std::vector<std::int64_t>{1, 3, 5, 5}));
  EXPECT_EQ(first5->next, second5);
  EXPECT_EQ(w0->child_count, 4);
  // Changing a key moves the node in its sibling list: -7 puts it first.
  set_order_key(*first5, -7);
  EXPECT_EQ(w0->first_child, first5);
  // Swapping exchanges the keys and both positions: second5 takes -7 and goes first, and first5
  // takes 5 and goes last.
  swap_order_keys(*first5, *second5);
  EXPECT_EQ(w0->first_child, second5);
  EXPECT_EQ(w0->last_child, first5);
  EXPECT_EQ(keys(*w0), (std::vector<std::int64_t>{-7, 1, 3, 5}));
}

// A leaf and a group may share one name because the group's hash is the leaf's with kGroupHashBit
// set. A kEither lookup returns the leaf.
TEST_F(TreeTest, LeafAndGroupOfOneNameCoexist) {
  ObjectNode* leaf = make("W0/x", false, 1);
  ObjectNode* group = make("W0/x", true, 2);
  EXPECT_EQ(find_node(top(), "W0/x", NodeKind::kLeaf, rec.get()), leaf);
  EXPECT_EQ(find_node(top(), "W0/x", NodeKind::kGroup, rec.get()), group);
  EXPECT_EQ(find_node(top(), "W0/x", NodeKind::kEither, rec.get()), leaf);
  EXPECT_EQ(group->name_hash, leaf->name_hash | kGroupHashBit);
  // The leaf of the same name does not block a path through "x".
  EXPECT_NE(make("W0/x/inner", false, 0), nullptr);  // goes under the group
}

// A missing last name returns null silently. A missing middle group reports 100230, and that
// message names the group.
TEST_F(TreeTest, MissingGroupIsReportedMissingLastIsNot) {
  EXPECT_EQ(find_node(top(), "W0/img", NodeKind::kLeaf, rec.get()), nullptr);
  EXPECT_TRUE(rec.numbers().empty());
  EXPECT_EQ(find_node(top(), "W0/nogroup/img", NodeKind::kLeaf, rec.get()), nullptr);
  ASSERT_EQ(rec.numbers(), std::vector<std::uint32_t>{100230});
  EXPECT_NE(rec.sink.shown[0].text.find("nogroup"), std::string::npos);
  rec.clear();
  // An empty path given to create_node fails with message 900020.
  EXPECT_EQ(create_node(top(), "", false, 0, rec.get()), nullptr);
  EXPECT_EQ(rec.numbers(), std::vector<std::uint32_t>{900020});
}

TEST_F(TreeTest, DeletingAGroupDeletesDescendantsAndKeepsSharedLayers) {
  ObjectNode* g = make("W0/g", true, 0);
  make("W0/g/inner", true, 0);
  ObjectNode* deep = make("W0/g/inner/leaf", false, 0);
  ObjectNode* outside = make("W0/keep", false, 1);
  // Sharing makes outside point at deep's layer and raises its ref_count to 2.
  share_layer(*outside, *deep->layer);
  Layer* shared = deep->layer;
  EXPECT_EQ(shared->ref_count, 2);
  // Deleting g removes inner and deep with it. The shared layer survives through outside, and its
  // count drops back to 1.
  delete_layer_subtree(*g, trees.links, hooks);
  EXPECT_EQ(find_node(top(), "W0/g", NodeKind::kGroup, rec.get()), nullptr);
  EXPECT_EQ(outside->layer, shared);
  EXPECT_EQ(shared->ref_count, 1);
  // Only keep is left under W0.
  EXPECT_EQ(find_node(top(), "W0", NodeKind::kGroup, rec.get())->child_count, 1);
}

TEST_F(TreeTest, DeletingClearsLinksButKeepsFlagsStillInUse) {
  ObjectNode* a = make("W0/a", true, 0);
  ObjectNode* b = make("W0/b", true, 0);
  share_layer(*b, *a->layer);
  a->layer->is_window_root = 1;
  a->layer->is_message_layer = 1;
  // Slots 0 and 1 name a and b, which show the same layer after sharing.
  trees.links.window_roots = {a, b, nullptr, nullptr};
  trees.links.message_target = a;
  trees.links.capture_layer = a;
  Layer* shared = a->layer;
  // Every link that named a is cleared. The shared layer keeps is_window_root because b still
  // fills slot 1. It loses is_message_layer because no link names b as the message target.
  delete_layer_node(*a, trees.links, hooks);
  EXPECT_EQ(trees.links.window_roots[0], nullptr);
  EXPECT_EQ(trees.links.window_roots[1], b);
  EXPECT_EQ(trees.links.message_target, nullptr);
  EXPECT_EQ(trees.links.capture_layer, nullptr);
  EXPECT_EQ(shared->is_window_root, 1);  // window 1 still shows it through b
  EXPECT_EQ(shared->is_message_layer, 0);
  int released = 0;
  // release_gpu is hooked only here, so the count shows the release happens once, when b, the last
  // holder, goes.
  hooks.release_gpu = [&](Layer&) { ++released; };
  delete_layer_node(*b, trees.links, hooks);
  EXPECT_EQ(trees.links.window_roots[1], nullptr);
  EXPECT_EQ(released, 1);
}

TEST_F(TreeTest, MarkTreeDirtyWidensUpTheAncestors) {
  ObjectNode* w0 = find_node(top(), "W0", NodeKind::kGroup, rec.get());
  Layer& parent = *w0->layer;
  // Counters are zeroed first, so the later counts of 2 come only from the two marks.
  parent.dirty_count = 0;
  top().layer->dirty_count = 0;
  ObjectNode* child = make("W0/c", false, 0);
  // The child at (10,20) with size 5x6 gives far edges 10+5-1=14 and 20+6-1=25.
  child->layer->x = 10;
  child->layer->y = 20;
  child->layer->image.width = 5;
  child->layer->image.height = 6;
  mark_tree_dirty(*child);
  EXPECT_EQ(child->layer->dirty_rect.x1, 14);
  EXPECT_EQ(child->layer->dirty_rect.y1, 25);
  EXPECT_EQ(child->layer->dirty_rect.x0, 0);
  // After the parent moves to x=-3, a second mark raises the child's, the parent's and the top's
  // counts to 2. It widens the parent's rect to -3 and sets the parent's needs_present.
  parent.x = -3;
  mark_tree_dirty(*child);
  EXPECT_EQ(child->layer->dirty_count, 2);
  EXPECT_EQ(child->layer->dirty_rect.x0, 0);
  EXPECT_EQ(parent.dirty_count, 2);
  EXPECT_EQ(parent.dirty_rect.x0, -3);
  EXPECT_EQ(top().layer->dirty_count, 2);
  EXPECT_EQ(parent.needs_present, 1);
}

TEST_F(TreeTest, PendingPassAppliesTheLastValueOnce) {
  ObjectNode* g = make("W0/g", true, 0);
  ObjectNode* leaf = make("W0/g/leaf", false, 0);
  g->layer->image.width = g->layer->image.height = 8;
  leaf->layer->image.width = leaf->layer->image.height = 2;
  int changed = 0;
  hooks.display_changed = [&] { ++changed; };
  // Two writes before the pass: only the last value, 50, is applied, and display_changed fires
  // once.
  leaf->layer->pending_opacity = 100;
  leaf->layer->pending_opacity = 50;
  leaf->layer->pending_opacity_set = 1;
  g->layer->pending_visible = 1;  // equal to the current value: no change
  g->layer->pending_visible_set = 1;
  // The pass starts at the top's first child, W0, and walks down to g and its leaf.
  apply_pending_properties(top().first_child, hooks);
  EXPECT_EQ(leaf->layer->opacity, 50);
  EXPECT_EQ(changed, 1);
  // The changed leaf's area is marked in its layer set.
  EXPECT_EQ(g->layer->dirty_count, 1);
  EXPECT_EQ(g->layer->needs_present, 1);
  // needs_present is cleared so the second pass can show whether it marks again.
  g->layer->needs_present = 0;
  // The first pass used up the pending flags, so the second changes nothing and leaves
  // pending_visible_set at 0.
  apply_pending_properties(top().first_child, hooks);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(g->layer->needs_present, 0);
  EXPECT_EQ(g->layer->pending_visible_set, 0);
}

// The 260-byte limit is inclusive. A 261-byte text is refused, and the field keeps its old value.
TEST(LayerText, CappedAt260Bytes) {
  std::string field = "old";
  EXPECT_FALSE(set_layer_text(field, std::string(261, 'a')));
  EXPECT_EQ(field, "old");
  EXPECT_TRUE(set_layer_text(field, std::string(260, 'a')));
}

}  // namespace
}  // namespace mireta::image
