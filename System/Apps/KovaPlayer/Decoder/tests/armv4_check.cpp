/*
 * Reads objdump listings and judges whether each instruction word runs on an ARMv4 processor.
 * ReadListing runs a command and appends one S_line per instruction line, tagged with the function
 * header above it. Classify checks the raw word against ENCODINGS first, then objdump's
 * <UNDEFINED>/<UNPREDICTABLE> remarks, then the MOV r0, r0 form of nop, and only then the mnemonic
 * table through Lookup. Lookup also strips a condition and an S suffix. ControlTransferForm uses
 * the same lookup to reduce each instruction that can change pc to a short form with its registers
 * generalised.
 */
#include "armv4_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace armv4 {
namespace {

// Doubles as the index into ISA_NAMES. Classify passes a word only when its entry is ISA_V4, so
// every other value, coprocessor included, fails it.
enum E_isa {
    ISA_V4, ISA_V4T, ISA_V5T, ISA_V5TE, ISA_V5TEJ, ISA_V6, ISA_V6K, ISA_V6T2, ISA_V7,
    ISA_COPROCESSOR, ISA_UNPREDICTABLE, ISA_UNDEFINED, ISA_UNKNOWN,
};

// Indexed by E_isa, so it must keep the enum's order and count.
const char *const ISA_NAMES[] = {
    "ARMv4", "ARMv4T (interworking)", "ARMv5T", "ARMv5TE", "ARMv5TEJ", "ARMv6", "ARMv6K", "ARMv6T2",
    "ARMv7", "coprocessor", "unpredictable on ARMv4", "undefined", "not in the ARMv4 table",
};

// Encodings looked at before the mnemonic, first match wins. objdump names the coprocessor space
// after whichever coprocessor it guesses (FPA, VFP), and it decodes multiplies with the ARMv6
// rules, which dropped the register restrictions that ARMv4 processors have.
bool MulRdIsRm(uint32_t w) { return ((w >> 16) & 15) == (w & 15); }
// RdHi is bits 19-16, RdLo bits 15-12 and Rm bits 3-0. For example, hi = lo = 1 (both results in
// r1) gives true.
bool LongMulRegistersShared(uint32_t w)
{
    uint32_t hi = (w >> 16) & 15, lo = (w >> 12) & 15, m = w & 15;
    return hi == lo || hi == m || lo == m;
}

// A word matches when (word & mask) == value and applies is null or returns true.
struct S_encoding {
    uint32_t mask;
    uint32_t value;
    bool (*applies)(uint32_t word);    // null: every matching word
    E_isa isa;
};

// Order matters because the first match wins. mcrr2 (0xFC400000) also fits the ldc2 entry, and
// mcrr (0x0C400000 & 0x0E000000 = 0x0C000000) also fits the ldc/stc entry, so each comes before
// the wider one. A mul whose Rd differs from Rm fails applies and falls through to the later
// checks.
const S_encoding ENCODINGS[] = {
    // Condition 1111 means "never" on ARMv4; ARMv5 gave it to new instructions.
    {0xFE000000, 0xFA000000, nullptr, ISA_V5T},     // blx label
    {0xFD70F000, 0xF550F000, nullptr, ISA_V5TE},    // pld
    {0xFFE00000, 0xFC400000, nullptr, ISA_V6},      // mcrr2, mrrc2
    {0xFE000000, 0xFC000000, nullptr, ISA_V5T},     // ldc2, stc2
    {0xFF000000, 0xFE000000, nullptr, ISA_V5T},     // cdp2, mcr2, mrc2
    {0xF0000000, 0xF0000000, nullptr, ISA_UNKNOWN}, // the rest of it (cps, srs, setend, barriers)
    {0x0FE00000, 0x0C400000, nullptr, ISA_V5TE},    // mcrr, mrrc
    {0x0E000000, 0x0C000000, nullptr, ISA_COPROCESSOR},  // ldc, stc (Wireless MMX loads)
    {0x0F000000, 0x0E000000, nullptr, ISA_COPROCESSOR},  // cdp, mcr, mrc
    {0x0FC000F0, 0x00000090, MulRdIsRm, ISA_UNPREDICTABLE},               // mul, mla: Rd = Rm
    {0x0F8000F0, 0x00800090, LongMulRegistersShared, ISA_UNPREDICTABLE},  // RdHi, RdLo, Rm
};

// s_form lets Find accept this entry for a name whose trailing 's' was removed.
struct S_mnemonic {
    const char *name;
    E_isa isa;
    bool s_form;     // takes the S suffix
};

// Mnemonics as objdump prints them (unified syntax, its aliases included).
const S_mnemonic MNEMONICS[] = {
    {"and", ISA_V4, true}, {"eor", ISA_V4, true}, {"sub", ISA_V4, true}, {"rsb", ISA_V4, true},
    {"add", ISA_V4, true}, {"adc", ISA_V4, true}, {"sbc", ISA_V4, true}, {"rsc", ISA_V4, true},
    {"orr", ISA_V4, true}, {"mov", ISA_V4, true}, {"bic", ISA_V4, true}, {"mvn", ISA_V4, true},
    {"tst", ISA_V4, false}, {"teq", ISA_V4, false}, {"cmp", ISA_V4, false}, {"cmn", ISA_V4, false},
    {"lsl", ISA_V4, true}, {"lsr", ISA_V4, true}, {"asr", ISA_V4, true}, {"ror", ISA_V4, true},
    {"rrx", ISA_V4, true}, {"adr", ISA_V4, false},
    {"mul", ISA_V4, true}, {"mla", ISA_V4, true}, {"umull", ISA_V4, true}, {"umlal", ISA_V4, true},
    {"smull", ISA_V4, true}, {"smlal", ISA_V4, true},
    {"ldr", ISA_V4, false}, {"str", ISA_V4, false}, {"ldrb", ISA_V4, false}, {"strb", ISA_V4, false},
    {"ldrt", ISA_V4, false}, {"strt", ISA_V4, false}, {"ldrbt", ISA_V4, false}, {"strbt", ISA_V4, false},
    {"ldrh", ISA_V4, false}, {"strh", ISA_V4, false}, {"ldrsb", ISA_V4, false}, {"ldrsh", ISA_V4, false},
    {"ldm", ISA_V4, false}, {"ldmia", ISA_V4, false}, {"ldmib", ISA_V4, false}, {"ldmda", ISA_V4, false},
    {"ldmdb", ISA_V4, false}, {"stm", ISA_V4, false}, {"stmia", ISA_V4, false}, {"stmib", ISA_V4, false},
    {"stmda", ISA_V4, false}, {"stmdb", ISA_V4, false}, {"push", ISA_V4, false}, {"pop", ISA_V4, false},
    {"b", ISA_V4, false}, {"bl", ISA_V4, false}, {"swp", ISA_V4, false}, {"swpb", ISA_V4, false},
    {"mrs", ISA_V4, false}, {"msr", ISA_V4, false}, {"svc", ISA_V4, false},
    {"udf", ISA_V4, false},    // undefined on every ARM: __builtin_trap
    {"bx", ISA_V4T, false},
    {"blx", ISA_V5T, false}, {"clz", ISA_V5T, false}, {"bkpt", ISA_V5T, false},
    {"ldc2", ISA_V5T, false}, {"stc2", ISA_V5T, false}, {"cdp2", ISA_V5T, false},
    {"mcr2", ISA_V5T, false}, {"mrc2", ISA_V5T, false},
    {"ldrd", ISA_V5TE, false}, {"strd", ISA_V5TE, false}, {"pld", ISA_V5TE, false},
    {"qadd", ISA_V5TE, false}, {"qsub", ISA_V5TE, false}, {"qdadd", ISA_V5TE, false},
    {"qdsub", ISA_V5TE, false}, {"mcrr", ISA_V5TE, false}, {"mrrc", ISA_V5TE, false},
    {"smulbb", ISA_V5TE, false}, {"smulbt", ISA_V5TE, false}, {"smultb", ISA_V5TE, false},
    {"smultt", ISA_V5TE, false}, {"smulwb", ISA_V5TE, false}, {"smulwt", ISA_V5TE, false},
    {"smlabb", ISA_V5TE, false}, {"smlabt", ISA_V5TE, false}, {"smlatb", ISA_V5TE, false},
    {"smlatt", ISA_V5TE, false}, {"smlawb", ISA_V5TE, false}, {"smlawt", ISA_V5TE, false},
    {"smlalbb", ISA_V5TE, false}, {"smlalbt", ISA_V5TE, false}, {"smlaltb", ISA_V5TE, false},
    {"smlaltt", ISA_V5TE, false},
    {"bxj", ISA_V5TEJ, false},
    {"rev", ISA_V6, false}, {"rev16", ISA_V6, false}, {"revsh", ISA_V6, false},
    {"uxtb", ISA_V6, false}, {"uxth", ISA_V6, false}, {"sxtb", ISA_V6, false}, {"sxth", ISA_V6, false},
    {"uxtab", ISA_V6, false}, {"uxtah", ISA_V6, false}, {"sxtab", ISA_V6, false}, {"sxtah", ISA_V6, false},
    {"ldrex", ISA_V6, false}, {"strex", ISA_V6, false}, {"sel", ISA_V6, false}, {"ssat", ISA_V6, false},
    {"usat", ISA_V6, false}, {"pkhbt", ISA_V6, false}, {"pkhtb", ISA_V6, false}, {"umaal", ISA_V6, false},
    {"smmul", ISA_V6, false}, {"smlad", ISA_V6, false}, {"smuad", ISA_V6, false}, {"setend", ISA_V6, false},
    {"cps", ISA_V6, false}, {"srs", ISA_V6, false}, {"rfe", ISA_V6, false},
    {"ldrexb", ISA_V6K, false}, {"ldrexh", ISA_V6K, false}, {"ldrexd", ISA_V6K, false},
    {"strexb", ISA_V6K, false}, {"strexh", ISA_V6K, false}, {"strexd", ISA_V6K, false},
    {"clrex", ISA_V6K, false}, {"yield", ISA_V6K, false}, {"wfe", ISA_V6K, false},
    {"wfi", ISA_V6K, false}, {"sev", ISA_V6K, false}, {"nop", ISA_V6K, false},    // the hint
    {"movw", ISA_V6T2, false}, {"movt", ISA_V6T2, false}, {"bfi", ISA_V6T2, false},
    {"bfc", ISA_V6T2, false}, {"ubfx", ISA_V6T2, false}, {"sbfx", ISA_V6T2, false},
    {"rbit", ISA_V6T2, false}, {"mls", ISA_V6T2, false},
    {"dmb", ISA_V7, false}, {"dsb", ISA_V7, false}, {"isb", ISA_V7, false}, {"pli", ISA_V7, false},
    {"sdiv", ISA_V7, false}, {"udiv", ISA_V7, false},
};

// Includes the aliases hs/lo and "al". Each is two letters, which WithoutCondition relies on.
const char *const CONDITIONS[] = {
    "eq", "ne", "cs", "hs", "cc", "lo", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt", "le", "al",
};

// Returns the first entry with this name. With s_stripped set, entries without an S form are
// refused, so "bls" is never read as "bl" plus S.
const S_mnemonic *Find(const std::string &name, bool s_stripped)
{
    for (const S_mnemonic &m : MNEMONICS)
        if (name == m.name && (!s_stripped || m.s_form))
            return &m;
    return nullptr;
}

// An empty string means no condition suffix. Names of two characters or fewer are left whole, so
// "bl" or "lt" is never emptied.
std::string WithoutCondition(const std::string &m)
{
    if (m.size() > 2)
        for (const char *c : CONDITIONS)
            if (m.compare(m.size() - 2, 2, c) == 0)
                return m.substr(0, m.size() - 2);
    return std::string();
}

// Empty when there is no trailing 's' to remove, or when nothing would be left.
std::string WithoutS(const std::string &m)
{
    return m.size() > 1 && m.back() == 's' ? m.substr(0, m.size() - 1) : std::string();
}

// The table entry of a printed mnemonic: as it is, without its condition, without S, or both
// (unified "addseq" and divided "addeqs").
const S_mnemonic *Lookup(const std::string &m)
{
    // The as-is search comes first, so names such as "mls" or "smlals" match before any stripping.
    const S_mnemonic *found = Find(m, false);
    std::string c = WithoutCondition(m);
    // "bls" traces to c = "b", which is branch-if-lower-or-same.
    if (!found && !c.empty())
        found = Find(c, false);
    if (!found && !WithoutS(m).empty())
        found = Find(WithoutS(m), true);
    // Unified order: "addseq" loses "eq" to give "adds", then 's' to give "add".
    if (!found && !WithoutS(c).empty())
        found = Find(WithoutS(c), true);
    // Divided order: "addeqs" loses 's' to give "addeq", then "eq" to give "add".
    if (!found && !WithoutCondition(WithoutS(m)).empty())
        found = Find(WithoutCondition(WithoutS(m)), true);
    return found;
}

// The operands without objdump's remark ("@ 0x36000", "; <UNDEFINED>").
std::string OperandsOnly(const std::string &operands)
{
    // find_first_of returns npos when there is no remark, and substr then keeps the whole string.
    std::string s = operands.substr(0, operands.find_first_of("@;"));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    for (char &c : s)
        if (c == '\t')
            c = ' ';
    return s;
}

// Every register but lr and pc becomes "rN", so forms that differ only in a general register
// compare equal.
std::string RegisterKind(const std::string &r) { return r == "lr" || r == "pc" ? r : "rN"; }

}    // namespace

// Lines are appended after what the vector already holds. The result is true only when the command
// exits with status 0 and at least one instruction line was added.
bool ReadListing(const std::string &command, std::vector<S_line> &lines)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return false;
    std::string function;
    size_t before = lines.size();
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, p)) {
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // Function headers look like "00003d00 <f>:". For that line, open = 8 and the name is
        // substr(10, 13 - 8 - 4 = 1), which is "f".
        size_t open = text.find(" <");
        if (!text.empty() && text[0] != ' ' && open != std::string::npos && text.size() > 2 &&
            text.compare(text.size() - 2, 2, ">:") == 0) {
            function = text.substr(open + 2, text.size() - open - 4);
            continue;
        }
        // "    3d00:\te92d4ff0 \tpush\t{r4, lr}"
        size_t colon = text.find(":\t");
        // Instruction lines begin with a space. Anything else without a header shape is skipped.
        if (text.empty() || text[0] != ' ' || colon == std::string::npos)
            continue;
        S_line line = {};
        char *end = nullptr;
        line.address = uint32_t(strtoul(text.c_str(), &end, 16));
        // The hex address must run exactly up to the colon, or the line is not an instruction.
        if (end != text.c_str() + colon)
            continue;
        std::string rest = text.substr(colon + 2);
        size_t tab = rest.find('\t');
        std::string word = rest.substr(0, tab);
        while (!word.empty() && word.back() == ' ')
            word.pop_back();
        // Only 8-digit lowercase hex words are kept. Entries of any other width are skipped.
        if (word.size() != 8 || word.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        line.word = uint32_t(strtoul(word.c_str(), nullptr, 16));
        if (tab != std::string::npos) {
            rest = rest.substr(tab + 1);
            tab = rest.find('\t');
            line.mnemonic = rest.substr(0, tab);
            line.operands = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
        }
        line.function = function;
        // Data directives such as ".word" begin with a dot.
        line.literal = !line.mnemonic.empty() && line.mnemonic[0] == '.';
        lines.push_back(line);
    }
    int status = pclose(p);
    return status == 0 && lines.size() > before;
}

// The raw-word checks run first because objdump's text can name an instruction the encoding rules
// classify differently.
S_verdict Classify(const S_line &line)
{
    for (const S_encoding &e : ENCODINGS)
        if ((line.word & e.mask) == e.value && (!e.applies || e.applies(line.word)))
            return {e.isa == ISA_V4, ISA_NAMES[e.isa]};
    // These remarks decide before the mnemonic because the printed name alone may look like an
    // ARMv4 instruction.
    if (line.operands.find("<UNDEFINED>") != std::string::npos)
        return {false, ISA_NAMES[ISA_UNDEFINED]};
    if (line.operands.find("<UNPREDICTABLE>") != std::string::npos)
        return {false, ISA_NAMES[ISA_UNPREDICTABLE]};
    // objdump's "nop" is either MOV r0, r0 or the ARMv6K hint.
    if ((line.word & 0x0FFFFFFF) == 0x01A00000)
        return {true, ISA_NAMES[ISA_V4]};
    // An unknown mnemonic gives ISA_UNKNOWN, which counts as not ARMv4.
    const S_mnemonic *m = Lookup(line.mnemonic);
    E_isa isa = m ? m->isa : ISA_UNKNOWN;
    return {isa == ISA_V4, ISA_NAMES[isa]};
}

std::string BaseMnemonic(const std::string &mnemonic)
{
    const S_mnemonic *m = Lookup(mnemonic);
    return m ? m->name : mnemonic;
}

// Returns an empty string for instructions that cannot write pc.
std::string ControlTransferForm(const S_line &line)
{
    std::string base = BaseMnemonic(line.mnemonic);
    std::string ops = OperandsOnly(line.operands);
    // Operands starting "pc," name pc as the destination.
    bool to_pc = ops.compare(0, 3, "pc,") == 0;
    if (base == "bx" || base == "blx") {
        // A digit first means a branch target address, so it becomes "<label>" rather than a
        // register.
        bool label = !ops.empty() && ops[0] >= '0' && ops[0] <= '9';
        return base + " " + (label ? std::string("<label>") : RegisterKind(ops));
    }
    // Only lists that end in pc count. Both pop and ldm with pc in the list return through memory.
    if ((base == "pop" || base.compare(0, 3, "ldm") == 0) && ops.find("pc}") != std::string::npos)
        return base == "pop" ? "pop {..., pc}" : "ldm {..., pc}";
    if (base == "mov" && ops == "lr, pc")
        return "mov lr, pc";
    // Skips the spaces after "pc,". "pc, lr" gives "mov pc, lr" and "pc, r3" gives "mov pc, rN".
    if (base == "mov" && to_pc)
        return "mov pc, " + RegisterKind(ops.substr(ops.find_first_not_of(' ', 3)));
    if (base == "ldr" && to_pc)
        return "ldr pc, [...]";
    // cmp, cmn, tst and teq only read their first operand, so pc there transfers nothing.
    if (to_pc && base != "cmp" && base != "cmn" && base != "tst" && base != "teq")
        return base + " pc, ...";
    return std::string();
}

}    // namespace armv4
