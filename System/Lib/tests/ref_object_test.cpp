// Counted objects and the smart pointer that holds one reference.
#include "ref_object.h"

#include <gtest/gtest.h>

#include "smart_ptr.h"

namespace {

// The destructor sets the flag through the pointer, so a test can see a deletion after the object
// is gone. child lets one node keep another alive.
struct C_node : public C_ref_object {
    bool *deleted;
    C_smart_ptr<C_node> child;
    explicit C_node(bool *flag) : deleted(flag) {}
    ~C_node() override { *deleted = true; }
};

TEST(RefObject, CountsAndDeletesItself)
{
    bool deleted = false;
    C_node *n = new C_node(&deleted);
    // A new object starts with one reference, owned by its creator.
    EXPECT_EQ(n->RefCount(), 1);
    EXPECT_EQ(n->AddRef(), 2);
    EXPECT_EQ(n->Release(), 1);
    EXPECT_FALSE(deleted);
    C_ref_object *base = n;
    // Releasing the last reference through the base pointer deletes the object, and the overriding
    // destructor runs.
    EXPECT_EQ(base->Release(), 0);
    EXPECT_TRUE(deleted);
}

TEST(SmartPtr, HoldsOneReference)
{
    bool deleted = false;
    C_node *n = new C_node(&deleted);
    {
        // Taking a raw pointer adds a reference.
        C_smart_ptr<C_node> a(n);
        EXPECT_EQ(n->RefCount(), 2);
        n->Release();  // the creator hands its reference over
        C_smart_ptr<C_node> b(a);
        EXPECT_EQ(n->RefCount(), 2);
        // Assigning the object already held leaves the count unchanged.
        b.Assign(n);
        EXPECT_EQ(n->RefCount(), 2);
        b.Assign(nullptr);
        EXPECT_TRUE(b.IsNull());
        EXPECT_EQ(n->RefCount(), 1);
        b = a;
        EXPECT_EQ(b.Get(), n);
        EXPECT_EQ(n->RefCount(), 2);
        C_smart_ptr<C_node> c;
        // AssignByValue also adds a reference: 3. At the end of the block a, b and c each release
        // one, reaching 0.
        c.AssignByValue(b);
        EXPECT_EQ(n->RefCount(), 3);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(SmartPtr, AssignObjectKeptAliveByTheOldOne)
{
    bool parent_deleted = false, child_deleted = false;
    C_smart_ptr<C_node> holder;
    {
        C_node *parent = new C_node(&parent_deleted);
        C_node *child = new C_node(&child_deleted);
        parent->child.Assign(child);
        child->Release();
        holder.Assign(parent);
        parent->Release();
        // From here the parent is held only by holder, and the child only by parent->child.
        EXPECT_EQ(parent->RefCount(), 1);
        EXPECT_EQ(child->RefCount(), 1);
    }
    // The child's reference is taken before the parent, its only other holder, goes.
    holder.Assign(holder->child.Get());
    EXPECT_TRUE(parent_deleted);
    EXPECT_FALSE(child_deleted);
    EXPECT_EQ(holder->RefCount(), 1);
    // Assigning null releases the last reference to the child.
    holder = nullptr;
    EXPECT_TRUE(child_deleted);
}

} // namespace
