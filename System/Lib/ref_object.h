// C_ref_object: the base of every object that has more than one holder.
// The creator's reference is the first one; every further holder takes one with AddRef and gives
// it back with Release, which deletes the object with the last reference. One thread only.
#pragma once

#include <cstdint>

class C_ref_object {
public:
    C_ref_object() : count_(1) {}
    virtual ~C_ref_object() {}

    // New count.
    virtual int32_t AddRef() { return ++count_; }
    // New count; at 0 the object has deleted itself.
    virtual int32_t Release()
    {
        if (--count_ != 0)
            return count_;
        delete this;
        return 0;
    }

    int32_t RefCount() const { return count_; }

    // A copy would carry the other's holders.
    C_ref_object(const C_ref_object &) = delete;
    C_ref_object &operator=(const C_ref_object &) = delete;

protected:
    int32_t count_;
};
