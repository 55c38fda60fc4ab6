// The ARMv4 check of the decoder's code: GNU objdump decodes, a table of encodings and mnemonics
// says which instruction set each instruction belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace armv4 {

// One instruction (or literal word) of an objdump listing.
struct S_line {
    uint32_t address;
    uint32_t word;
    std::string mnemonic;    // as printed, condition and S suffix included ("ldrbeq")
    std::string operands;    // the rest of the line, objdump's remarks included
    std::string function;    // the symbol heading the listing block
    bool literal;            // ".word": data that objdump's mapping symbols mark as such
};

// Runs the objdump command and reads the instructions of its listing (ARM state, 32-bit words).
// False when the command could not run or printed no instruction.
bool ReadListing(const std::string &command, std::vector<S_line> &lines);

struct S_verdict {
    bool armv4;          // runs on an ARMv4 processor (no Thumb, no coprocessor)
    const char *isa;     // the architecture that introduced it, or what is wrong with it
};

S_verdict Classify(const S_line &line);

// The shape of a transfer of control through a register or a load ("mov pc, lr",
// "pop {..., pc}", "bx lr", "mov lr, pc"), or empty for other instructions.
std::string ControlTransferForm(const S_line &line);

// "ldrbeq" -> "ldrb": the mnemonic without its condition and S suffix, when the table knows it.
std::string BaseMnemonic(const std::string &mnemonic);

}    // namespace armv4
