// C_smart_ptr: the holder of one counted reference (any type with AddRef and Release).
#pragma once

template <class T>
class C_smart_ptr {
public:
    C_smart_ptr() : ptr_(nullptr) {}
    // Adds a reference: a creator that hands its own reference over releases it afterwards.
    C_smart_ptr(T *p) : ptr_(p)
    {
        if (ptr_)
            ptr_->AddRef();
    }
    C_smart_ptr(const C_smart_ptr &other) : C_smart_ptr(other.ptr_) {}
    ~C_smart_ptr()
    {
        if (ptr_)
            ptr_->Release();
    }

    C_smart_ptr &operator=(const C_smart_ptr &other)
    {
        Assign(other.ptr_);
        return *this;
    }
    C_smart_ptr &operator=(T *p)
    {
        Assign(p);
        return *this;
    }

    // The new object's reference is taken before the old one is released, so an object kept
    // alive only by the old one may be assigned.
    void Assign(T *p)
    {
        if (p == ptr_)
            return;
        if (p)
            p->AddRef();
        T *old = ptr_;
        ptr_ = p;
        if (old)
            old->Release();
    }
    // For smart pointers returned by value; the copy releases its own reference afterwards.
    void AssignByValue(C_smart_ptr other) { Assign(other.ptr_); }

    T *Get() const { return ptr_; }
    T *operator->() const { return ptr_; }
    bool IsNull() const { return ptr_ == nullptr; }

private:
    T *ptr_;
};
