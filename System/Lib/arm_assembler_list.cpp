// C_arm_assembler: the instruction list, hoisting, labels and data, and Assemble, which places the
// list in one block of executable memory.
#include "arm_assembler.h"

#include "ce_code_memory.h"
#include "ce_library.h"
#include "mem_alloc.h"

namespace {

const uint32_t PC_MASK = 1u << ARM_PC;
// Largest block: branches reach +-32 MB, and no generator comes near it.
const uint64_t MAX_CODE_SIZE = 0x01000000;

// The platform's cache flush, looked up once by name; a core module without it is not asked again.
HMODULE g_core_module;
void (*g_cache_sync)(int);

void SyncInstructionCache()
{
    if (!g_cache_sync) {
        if (g_core_module)
            return;
        g_core_module = LoadLibraryW(u"coredll.dll");
        if (!g_core_module)
            return;
        g_cache_sync = reinterpret_cast<void (*)(int)>(GetProcAddressW(g_core_module, u"CacheSync"));
        if (!g_cache_sync)
            return;
    }
    g_cache_sync(CACHE_SYNC_INSTRUCTIONS);
}

// Bytes a node takes at this offset from the aligned start.
uint32_t NodeSize(const S_asm_node *node, uint64_t offset)
{
    if (node->length >= 0)
        return uint32_t(node->length);
    uint32_t n = uint32_t(-int64_t(node->length));
    uint32_t rest = uint32_t(offset % n);
    return rest ? n - rest : 0;
}

// A word that reads the PC for itself (not through a reference that Assemble resolves) gets the
// value of where it lies, so it must stay where it was put, and so must everything before it.
bool ReadsOwnPc(const S_asm_node *node) { return (node->read_mask & PC_MASK) && !node->target; }

// Whether the new node n must stay after the earlier node p.
bool Conflicts(const S_asm_node *p, const S_asm_node *n)
{
    return (p->reads_flags && n->writes_flags) || (p->read_mask & n->write_mask) ||
           (n->reads_flags && p->writes_flags) || (p->write_mask & n->read_mask) ||
           (p->writes_flags && n->writes_flags) || (p->write_mask & n->write_mask) ||
           (p->writes_memory && (n->reads_memory || n->writes_memory)) ||
           (p->reads_memory && n->writes_memory);
}

// Nothing moves over a barrier, a routine entry, a word that writes the PC (a return) or one
// that reads its own PC.
bool StopsHoisting(const S_asm_node *p)
{
    return p->barrier || p->routine_entry || (p->write_mask & PC_MASK) || ReadsOwnPc(p);
}

bool FitsSigned(int64_t v, uint32_t bits) { return v >= -(int64_t(1) << (bits - 1)) && v < (int64_t(1) << (bits - 1)); }

}  // namespace

void *C_arm_assembler::operator new(size_t size) { return MemAlloc(uint32_t(size)); }

void C_arm_assembler::operator delete(void *p) { MemFree(p); }

C_arm_assembler::C_arm_assembler()
    : state_(), max_alignment_(0), block_(nullptr), block_size_(0), code_start_(nullptr), code_size_(0),
      entries_(), head_(nullptr), tail_(nullptr), allocated_(nullptr), hoist_(0),
      frame_(0)
{
    state_.condition = ARM_AL;
}

C_arm_assembler::~C_arm_assembler()
{
    FreeNodes(true);
    FreeBlock();
    ClearEntries();
}

S_asm_node *C_arm_assembler::NewNode()
{
    S_asm_node *node = static_cast<S_asm_node *>(MemAlloc(sizeof(S_asm_node)));
    MemSet(node, 0, sizeof(S_asm_node));
    node->length = 4;
    node->allocated = allocated_;
    allocated_ = node;
    return node;
}

S_asm_node *C_arm_assembler::NodeOf(const S_asm_word &w)
{
    S_asm_node *node = NewNode();
    node->inline_word = w.word;
    node->reads_flags = w.reads_flags;
    node->writes_flags = w.writes_flags;
    node->read_mask = w.read_mask;
    node->write_mask = w.write_mask;
    node->reads_memory = w.reads_memory;
    node->writes_memory = w.writes_memory;
    return node;
}

void C_arm_assembler::AddWord(const S_asm_word &w)
{
    InsertNode(NodeOf(w));
}

// Appends the node, or with a hoist pending puts it after the last earlier node it depends on.
void C_arm_assembler::InsertNode(S_asm_node *node)
{
    if (!node)
        return;                     // nothing emitted: a pending hoist waits for the next word
    bool hoist = hoist_;
    hoist_ = 0;
    S_asm_node *after = tail_;
    // What nothing may pass does not move either: a jump or return moved back would skip the
    // words it passed.
    if (hoist && !StopsHoisting(node))
        while (after && !StopsHoisting(after) && !Conflicts(after, node))
            after = after->previous;
    node->placed = 1;
    node->previous = after;
    node->next = after ? after->next : head_;
    if (node->next)
        node->next->previous = node;
    else
        tail_ = node;
    if (after)
        after->next = node;
    else
        head_ = node;
}

// Frees the nodes of the list, or every node. A label or data block never placed stays valid
// until the emitter is deleted, so a generator may still place it later.
void C_arm_assembler::FreeNodes(bool all)
{
    S_asm_node **link = &allocated_;
    while (*link) {
        S_asm_node *node = *link;
        if (all || node->placed) {
            *link = node->allocated;
            MemFree(node->heap_data);
            MemFree(node);
        } else {
            link = &node->allocated;
        }
    }
    head_ = tail_ = nullptr;
}

// The list has been laid out (or cannot be): its nodes, alignment and routine frame go.
void C_arm_assembler::EndList()
{
    FreeNodes(false);
    max_alignment_ = 0;
    frame_ = 0;
}

void C_arm_assembler::FreeBlock()
{
    if (block_) {
        VirtualFree(block_, block_size_, MEM_DECOMMIT);
        VirtualFree(block_, 0, MEM_RELEASE);
    }
    block_ = nullptr;
    block_size_ = 0;
    code_start_ = nullptr;
    code_size_ = 0;
}

void C_arm_assembler::ClearEntries()
{
    entries_.Resize(0);
}

S_asm_node *C_arm_assembler::NewLabel(bool place)
{
    S_asm_node *node = NewNode();
    node->barrier = 1;
    node->length = 0;
    if (place) {
        TakeState();
        InsertNode(node);
    }
    return node;
}

void C_arm_assembler::PlaceLabel(S_asm_node *node)
{
    TakeState();
    if (node && !node->placed)      // placing twice would tear the list
        InsertNode(node);
}

S_asm_node *C_arm_assembler::NewData(const void *bytes, int32_t length)
{
    if (length < 0)
        return nullptr;
    S_asm_node *node = NewNode();
    node->barrier = 1;
    node->is_data = 1;
    node->length = length;
    uint8_t *to = reinterpret_cast<uint8_t *>(&node->inline_word);
    if (length > 4) {
        node->heap_data = static_cast<uint8_t *>(MemAlloc(uint32_t(length)));
        to = node->heap_data;
    }
    if (bytes)
        MemCopy(to, bytes, uint32_t(length));
    else
        MemSet(to, 0, uint32_t(length));
    return node;
}

void C_arm_assembler::EmitLabelAddress(S_asm_node *label)
{
    TakeState();
    if (!label)
        return;
    S_asm_node *node = NewNode();
    node->target = label;
    node->barrier = 1;
    node->is_data = 1;
    InsertNode(node);
}

void C_arm_assembler::Align(int32_t n)
{
    TakeState();
    if (n <= 0)
        return;
    S_asm_node *node = NewNode();
    node->barrier = 1;
    node->length = -n;
    if (uint32_t(n) > max_alignment_)
        max_alignment_ = uint32_t(n);
    InsertNode(node);
}

bool C_arm_assembler::ResolveReference(S_asm_node *node)
{
    const S_asm_node *target = node->target;
    if (!target->placed || target->address == 0)
        return false;
    int64_t d = int64_t(target->address) - int64_t(node->address + 8);
    int64_t e = d + node->addend;
    uint32_t word = node->inline_word;
    switch ((word >> 25) & 7) {
    case 6:                          // coprocessor load or store, 8-bit offset
        if (word & 0x100) {
            if (e % 4 != 0)
                return false;
            e /= 4;
        }
        if (e <= -256 || e >= 256)
            return false;
        word &= ~(1u << 23 | 0xFFu);
        word |= (e >= 0 ? 1u << 23 : 0) | uint32_t(e >= 0 ? e : -e);
        break;
    case 5:                          // branch: the target must be a word the branch can reach
        if (d % 4 != 0 || !FitsSigned(d / 4, 24))
            return false;
        word = (word & 0xFF000000) | (uint32_t(d / 4) & 0x00FFFFFF);
        break;
    case 2:                          // LDR/STR, 12-bit offset
        if (e < -4095 || e > 4095)
            return false;
        word &= ~(1u << 23 | 0xFFFu);
        word |= (e >= 0 ? 1u << 23 : 0) | uint32_t(e >= 0 ? e : -e);
        break;
    case 1: {                        // ADD/SUB rd, PC, #offset
        uint32_t bits;
        if (e < -int64_t(0xFFFFFFFF) || e > int64_t(0xFFFFFFFF) || !ArmRotatedImmediate(uint32_t(e >= 0 ? e : -e), bits))
            return false;
        word &= ~(0xFu << 21 | 0xFFFu);
        word |= (e < 0 ? uint32_t(ARM_SUB) : uint32_t(ARM_ADD)) << 21 | bits;
        break;
    }
    case 0:
        if (word != 0)
            return false;
        word = uint32_t(target->address + node->addend);   // absolute address
        break;
    default:
        return false;
    }
    node->inline_word = word;
    return true;
}

bool C_arm_assembler::Assemble()
{
    // Neither the one-shot state nor a hoist request carries over into the next set of routines.
    TakeState();
    hoist_ = 0;
    uint32_t alignment = max_alignment_;
    FreeBlock();
    ClearEntries();

    uint64_t size = 0;
    uint32_t entries = 0;
    for (S_asm_node *node = head_; node; node = node->next) {
        size += NodeSize(node, size);
        entries += node->routine_entry;
    }
    if (size == 0) {
        EndList();
        return true;
    }
    uint32_t extra = alignment > 1 ? alignment - 1 : 0;
    if (size + extra > MAX_CODE_SIZE)
        return false;
    // Reserved execute-read, written read-write, executable again before anything runs.
    void *block = VirtualAlloc(nullptr, uint32_t(size + extra), MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ);
    if (!block)
        return false;               // the list is kept; no routine is available
    block_ = static_cast<uint8_t *>(block);
    block_size_ = uint32_t(size + extra);
    DWORD old_protect;
    if (!VirtualProtect(block_, block_size_, PAGE_READWRITE | PAGE_NOCACHE, &old_protect)) {
        FreeBlock();
        return false;
    }
    uintptr_t start = uintptr_t(block_);
    if (alignment > 1)
        start = (start + alignment - 1) / alignment * alignment;

    entries_.Resize(entries);
    uint32_t entry = 0;
    uint64_t offset = 0;
    for (S_asm_node *node = head_; node; node = node->next) {
        node->address = start + uintptr_t(offset);
        if (node->routine_entry)
            entries_[entry++] = reinterpret_cast<void *>(node->address);
        offset += NodeSize(node, offset);
    }

    // A word that cannot be written (a label never placed, a reference out of range, an
    // instruction off a word boundary) fails the whole block rather than leaving a routine that
    // runs into zeros.
    bool written = true;
    for (S_asm_node *node = head_; node && written; node = node->next) {
        if (!node->is_data && node->length == 4 && (node->address & 3))
            written = false;
        else if (node->target && !ResolveReference(node))
            written = false;
        else if (node->heap_data)
            MemCopy(reinterpret_cast<void *>(node->address), node->heap_data, uint32_t(node->length));
        else if (node->length > 0)
            MemCopy(reinterpret_cast<void *>(node->address), &node->inline_word, uint32_t(node->length));
    }
    if (!VirtualProtect(block_, block_size_, PAGE_EXECUTE_READ, &old_protect))
        written = false;
    EndList();
    if (!written) {
        FreeBlock();
        ClearEntries();
        return false;
    }
    SyncInstructionCache();
    code_start_ = reinterpret_cast<uint8_t *>(start);
    code_size_ = uint32_t(size);
    return true;
}

void *C_arm_assembler::GetEntryPoint(int32_t index)
{
    if (index < 0 || uint32_t(index) >= entries_.Count())
        return nullptr;
    return entries_[index];
}
