// C_arm_assembler: the emitter's implementation. Every instruction, label, data block and
// alignment is a node of a doubly linked list that records what the word reads and writes, so
// that a word asked to be hoisted can move back over independent ones; Assemble places the list
// in one block of executable memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arm_emitter.h"
#include "buffer.h"

// One list element. Register masks: numbers 0-31 (ARM and wR registers) set bit n, control
// registers (32-47) bit 8 + (n - 32), so they share bits with r8-r15 and wR0-wR7 (only adds
// dependencies).
struct S_asm_node {
    S_asm_node *next;
    S_asm_node *previous;
    int32_t addend;            // added to the target's address when the reference is resolved
    uint32_t reads_flags;      // 0 or 1
    uint32_t writes_flags;
    uint32_t read_mask;
    uint32_t write_mask;
    S_asm_node *target;        // label or data this word refers to
    uint8_t barrier;           // label, data, alignment, branch, label address: nothing moves over it
    uint8_t routine_entry;     // the prologue word of a routine
    uint8_t is_data;           // bytes to copy, not an instruction
    uint8_t reads_memory;      // loads; stores write memory: loads and stores keep their order
    uint8_t writes_memory;
    uint32_t inline_word;      // the word, or up to 4 data bytes
    uint8_t *heap_data;        // a copy of data longer than 4 bytes
    int32_t length;            // 4 for a word, the data length, 0 for a label, -n to align to n
    uintptr_t address;         // after Assemble; 0 while never placed
    uint8_t placed;            // in the list (a label or data block is placed once)
    S_asm_node *allocated;     // every node of this emitter, placed or not, for freeing
};

// One encoded instruction and its dependencies, before it becomes a node.
struct S_asm_word {
    uint32_t word;
    uint32_t read_mask;
    uint32_t write_mask;
    uint8_t reads_flags;
    uint8_t writes_flags;
    uint8_t reads_memory;
    uint8_t writes_memory;
};

// The one-shot state that applies to the next instruction.
struct S_asm_state {
    uint32_t condition;
    uint8_t set_flags;
    uint8_t byte_access;
    uint8_t halfword_access;
    uint8_t signed_access;
};

// The rotated-immediate field (rotation and 8 bits) of v, when v has one.
bool ArmRotatedImmediate(uint32_t v, uint32_t &bits);

class C_arm_assembler : public C_arm_emitter {
public:
    C_arm_assembler();
    ~C_arm_assembler() override;

    void EmitPrologue(int32_t frame) override;
    void EmitEpilogue() override;
    void Align(int32_t n) override;
    void EmitOpImm3(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t imm3) override;
    void EmitOp3(int32_t op, int32_t rd, int32_t rn, int32_t rm) override;
    void EmitOpShift(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t shift_type,
                     int32_t amount) override;
    void EmitMul4(int32_t op, int32_t a, int32_t b, int32_t c, int32_t d) override;
    void EmitMovImm(int32_t rd, int32_t value) override;
    void EmitOp2(int32_t op, int32_t rd, int32_t rn) override;
    void EmitOpImm(int32_t op, int32_t rd, int32_t rn, int32_t immediate) override;
    void EmitLabelLoad(int32_t op, int32_t rd, S_asm_node *label, int32_t addend) override;
    void EmitBranch(int32_t kind, int32_t condition, S_asm_node *label) override;
    void EmitMulConst(int32_t rd, int32_t rn, int32_t k) override;
    void SetByteAccess() override;
    void SetHalfwordAccess() override;
    void SetSignedByteAccess() override;
    void SetSignedHalfwordAccess() override;
    void SetCondition(int32_t condition) override;
    void SetFlags() override;
    void HoistNext() override;
    S_asm_node *NewLabel(bool place) override;
    void PlaceLabel(S_asm_node *node) override;
    S_asm_node *NewData(const void *bytes, int32_t length) override;
    void EmitLabelAddress(S_asm_node *label) override;
    bool Assemble() override;
    void *GetEntryPoint(int32_t index) override;

    // Allocated with MemAlloc, so that running out of memory is the usual fatal error.
    static void *operator new(size_t size);
    static void operator delete(void *p);

    // The code of the last Assemble (null and 0 when there is none).
    const uint8_t *CodeStart() const { return code_start_; }
    uint32_t CodeSize() const { return code_size_; }

private:
    C_arm_assembler(const C_arm_assembler &) = delete;
    C_arm_assembler &operator=(const C_arm_assembler &) = delete;

    S_asm_state TakeState();
    // A node holding the word and its dependencies, not yet in the list.
    S_asm_node *NodeOf(const S_asm_word &w);
    void AddWord(const S_asm_word &w);
    S_asm_node *NewNode();
    void InsertNode(S_asm_node *node);
    void FreeNodes(bool all);
    void EndList();
    void FreeBlock();
    void ClearEntries();
    bool ResolveReference(S_asm_node *node);
    void EmitMulConstSequence(int32_t rd, int32_t rn, int32_t k, const S_asm_state &state);

    S_asm_state state_;          // condition 14 and no one-shot bytes between instructions
    uint32_t max_alignment_;
    uint8_t *block_;             // the code block: address, size and the aligned start
    uint32_t block_size_;
    uint8_t *code_start_;
    uint32_t code_size_;
    C_buffer<void *> entries_;   // routine entry addresses of the last Assemble
    S_asm_node *head_;
    S_asm_node *tail_;
    S_asm_node *allocated_;      // chain of every node, including labels never placed
    uint8_t hoist_;
    int32_t frame_;              // frame size of the current routine
};
