// Codec_Kova_SP.dll runs on ARMv4 processors: its own code and the routines it generates without
// Wireless MMX hold ARMv4 instructions only. GNU objdump decodes; the link map says which code
// is the library's (its objects and the linker's stubs) and which came with the platform
// stand-in and the toolchain (reported, not checked).
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES Codec_Kova_SP
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arm_assembler.h"
#include "arm_wireless_mmx.h"
#include "armv4_check.h"
#include "block_routines.h"
#include "build_product.h"
#include "run_command.h"
#include "mpeg4_decoder.h"

namespace {

const std::string BUILD_DIR = KOVA_BUILD_DIR;
const std::string LIBRARY = "Codec_Kova_SP";
const std::string LIBRARY_FILE = KOVA_PRODUCT(Codec_Kova_SP);
// The library's link map and objects lie in its build folder.
const std::string DECODER_DIR = LIBRARY_FILE.substr(0, LIBRARY_FILE.rfind('/'));

std::string ThisCpu()
{
    const char *cpu = getenv("KOVA_CPU");
    return cpu ? cpu : "pxa270";
}

// Where dumps and reports go; one name per processor, since both runs may go at once.
std::string OutputPath(const std::string &name, const char *extension)
{
    std::string dir = BUILD_DIR + "/decoder-armv4";
    mkdir(dir.c_str(), 0777);
    return dir + "/" + name + "-" + ThisCpu() + extension;
}

using run_command::RunCommand;

std::string Hex(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "%08x", v);
    return text;
}

std::string Describe(const armv4::S_line &line, const armv4::S_verdict &v)
{
    std::string text = Hex(line.address) + ": " + Hex(line.word) + "  " + line.mnemonic + " " + line.operands;
    for (char &c : text)
        if (c == '\t')
            c = ' ';
    return text + "  [" + v.isa + "]";
}

std::string Lines(const std::vector<std::string> &list, size_t limit = 60)
{
    std::string s;
    for (size_t i = 0; i < list.size() && i < limit; ++i)
        s += "  " + list[i] + "\n";
    if (list.size() > limit)
        s += "  ... " + std::to_string(list.size() - limit) + " more\n";
    return s;
}

template <class T>
std::string Counts(const std::map<std::string, T> &counts)
{
    std::string s;
    for (const auto &c : counts)
        s += (s.empty() ? "" : ", ") + c.first + " " + std::to_string(c.second);
    return s.empty() ? "none" : s;
}

// ---- The check itself ----

std::vector<armv4::S_line> Decode(const std::vector<uint32_t> &words, const std::string &name)
{
    std::string path = OutputPath(name, ".bin");
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char *>(words.data()), std::streamsize(words.size() * 4));
    }
    std::vector<armv4::S_line> lines;
    if (!armv4::ReadListing(std::string(KOVA_OBJDUMP) + " -D -z -b binary -m arm " + path, lines))
        lines.clear();
    return lines;
}

TEST(SpLibraryArmv4, TheCheckTellsArmv4FromLaterInstructions)
{
    struct S_case {
        uint32_t word;
        const char *isa;
        const char *form;    // ControlTransferForm, "" for none
    };
    const S_case cases[] = {
        {0xE1A00000, "ARMv4", ""},                  // nop (mov r0, r0)
        {0x00000000, "ARMv4", ""},                  // andeq r0, r0, r0: alignment padding
        {0xE92D4FF0, "ARMv4", ""},                  // push {r4-r11, lr}
        {0xE8BD8FF0, "ARMv4", "pop {..., pc}"},
        {0xE1A0F00E, "ARMv4", "mov pc, lr"},
        {0x01A0F003, "ARMv4", "mov pc, rN"},        // moveq pc, r3
        {0xE1A0E00F, "ARMv4", "mov lr, pc"},
        {0xE5BCF220, "ARMv4", "ldr pc, [...]"},     // the PLT's jump
        {0xE0000091, "ARMv4", ""},                  // mul r0, r1, r0
        {0xE0810392, "ARMv4", ""},                  // umull r0, r1, r2, r3
        {0xE1D000F2, "ARMv4", ""},                  // ldrsh r0, [r0, #2]
        {0xE1C000B2, "ARMv4", ""},                  // strh r0, [r0, #2]
        {0x35D01001, "ARMv4", ""},                  // ldrbcc r1, [r0, #1]
        {0x10900001, "ARMv4", ""},                  // addsne r0, r0, r1
        {0xE1A00100, "ARMv4", ""},                  // lsl r0, r0, #2
        {0xE1020091, "ARMv4", ""},                  // swp r0, r1, [r2]
        {0xE10F0000, "ARMv4", ""},                  // mrs r0, CPSR
        {0xEF000000, "ARMv4", ""},                  // svc 0
        {0xE7F000F0, "ARMv4", ""},                  // udf: the trap
        {0xE12FFF1E, "ARMv4T (interworking)", "bx lr"},
        {0xE16F0F11, "ARMv5T", ""},                 // clz r0, r1
        {0xE12FFF33, "ARMv5T", "blx rN"},
        {0xFA000000, "ARMv5T", "blx <label>"},
        {0xE1200070, "ARMv5T", ""},                 // bkpt
        {0xFE000000, "ARMv5T", ""},                 // cdp2
        {0xFD900100, "ARMv5T", ""},                 // ldc2
        {0xE1C020D0, "ARMv5TE", ""},                // ldrd r2, [r0]
        {0xE1C020F0, "ARMv5TE", ""},                // strd r2, [r0]
        {0xF5D0F000, "ARMv5TE", ""},                // pld [r0]
        {0xE1010052, "ARMv5TE", ""},                // qadd r0, r2, r1
        {0xE1600050, "ARMv5TE", ""},                // qdsub
        {0xE1610080, "ARMv5TE", ""},                // smulbb
        {0xE12000A0, "ARMv5TE", ""},                // smulwb
        {0xE1200080, "ARMv5TE", ""},                // smlawb
        {0xE1410382, "ARMv5TE", ""},                // smlalbb r0, r1, r2, r3
        {0xEC410B00, "ARMv5TE", ""},                // mcrr
        {0xE6BF0F30, "ARMv6", ""},                  // rev
        {0xE6EF0070, "ARMv6", ""},                  // uxtb
        {0xE1900F9F, "ARMv6", ""},                  // ldrex
        {0xE320F000, "ARMv6K", ""},                 // nop, the hint
        {0xE3000000, "ARMv6T2", ""},                // movw
        {0xEE010110, "coprocessor", ""},            // Wireless MMX tmcr
        {0xEC100100, "coprocessor", ""},            // Wireless MMX wldrw
        {0x0E600160, "coprocessor", ""},            // Wireless MMX wmaxsheq
        {0xE0000190, "unpredictable on ARMv4", ""}, // mul r0, r0, r1
        {0xE0200190, "unpredictable on ARMv4", ""}, // mla r0, r0, r1, r0
        {0xE0810090, "unpredictable on ARMv4", ""}, // umull r0, r1, r0, r0
    };
    std::vector<uint32_t> words;
    for (const S_case &c : cases)
        words.push_back(c.word);
    std::vector<armv4::S_line> lines = Decode(words, "check-cases");
    ASSERT_EQ(words.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const S_case &c = cases[i];
        armv4::S_verdict v = armv4::Classify(lines[i]);
        EXPECT_EQ(c.word, lines[i].word);
        EXPECT_STREQ(c.isa, v.isa) << lines[i].mnemonic << " " << lines[i].operands;
        EXPECT_EQ(std::string(c.isa) == "ARMv4", v.armv4) << lines[i].mnemonic;
        EXPECT_EQ(c.form, armv4::ControlTransferForm(lines[i])) << lines[i].mnemonic << " " << lines[i].operands;
    }
}

// ---- The library's code and where it came from ----

struct S_piece {
    uint32_t start;
    uint32_t end;
    std::string file;    // object, archive member, "linker stubs" or "PLT"
    bool ours;           // compiled for the library, or made by the linker for it
};

std::vector<std::string> Tokens(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> t;
    for (std::string s; in >> s;)
        t.push_back(s);
    return t;
}

bool IsNumber(const std::string &s) { return s.compare(0, 2, "0x") == 0; }

// The input sections of the code output sections of a GNU ld map, with the files they came from.
// A long section name puts address, size and file on the next line.
std::vector<S_piece> ReadLinkMap(const std::string &path)
{
    const std::set<std::string> code = {".init", ".plt", ".text", ".fini"};
    const std::string our_objects = "/" + LIBRARY + ".dir/";
    std::vector<S_piece> pieces;
    std::ifstream f(path);
    std::string line, output;
    bool wrapped = false;
    while (std::getline(f, line)) {
        if (line.empty())
            continue;
        if (line[0] != ' ') {
            output = line[0] == '.' ? line.substr(0, line.find_first_of(" \t")) : std::string();
            continue;
        }
        if (!code.count(output))
            continue;
        std::vector<std::string> t = Tokens(line);
        size_t at;
        if (line.size() > 1 && line[1] == '.') {
            wrapped = t.size() == 1;
            if (wrapped)
                continue;
            at = 1;
        } else if (wrapped) {
            wrapped = false;
            at = 0;
        } else {
            continue;    // symbols, fill, patterns
        }
        if (t.size() < at + 3 || !IsNumber(t[at]) || !IsNumber(t[at + 1]))
            continue;
        S_piece piece;
        piece.start = uint32_t(strtoul(t[at].c_str(), nullptr, 16));
        piece.end = piece.start + uint32_t(strtoul(t[at + 1].c_str(), nullptr, 16));
        for (size_t i = at + 2; i < t.size(); ++i)
            piece.file += (i > at + 2 ? " " : "") + t[i];
        if (output == ".plt")
            piece.file = "PLT";
        piece.ours = piece.file.find(our_objects) != std::string::npos || piece.file == "linker stubs" ||
                     piece.file == "PLT";
        pieces.push_back(piece);
    }
    std::sort(pieces.begin(), pieces.end(), [](const S_piece &a, const S_piece &b) { return a.start < b.start; });
    return pieces;
}

const S_piece *PieceAt(const std::vector<S_piece> &pieces, uint32_t address)
{
    auto after = std::upper_bound(pieces.begin(), pieces.end(), address,
                                  [](uint32_t a, const S_piece &p) { return a < p.start; });
    for (auto p = after; p != pieces.begin();) {
        --p;
        if (address < p->end)
            return &*p;
        if (p->start < p->end)    // empty pieces share their start with the next one
            break;
    }
    return nullptr;
}

std::string BaseName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

// Outside code is reported by library or start file ("libcehost.a", "crtbeginS.o").
std::string Group(const std::string &file)
{
    std::string name = BaseName(file.substr(0, file.find('(')));
    return name.empty() ? file : name;
}

struct S_outside {
    int instructions = 0;
    std::map<std::string, int> not_armv4;     // by base mnemonic
    std::set<std::string> functions;          // with an instruction that is not ARMv4
};

TEST(SpLibraryArmv4, CompiledCodeIsArmv4)
{
    std::vector<S_piece> pieces = ReadLinkMap(DECODER_DIR + "/" + LIBRARY + ".map");
    ASSERT_FALSE(pieces.empty()) << "no link map of " << LIBRARY;

    // Every object of the library is in the map and was compiled for ARMv4.
    std::set<std::string> mapped;
    for (const S_piece &p : pieces)
        if (p.ours)
            mapped.insert(BaseName(p.file));
    std::string object_dir = DECODER_DIR + "/CMakeFiles/" + LIBRARY + ".dir";
    std::istringstream found(RunCommand("find " + object_dir + " -name '*.o' | sort"));
    int objects = 0;
    for (std::string object; std::getline(found, object); ++objects) {
        EXPECT_TRUE(mapped.count(BaseName(object))) << object << " is not in the link map";
        std::string attributes = RunCommand(std::string(KOVA_READELF) + " -A " + object);
        EXPECT_NE(std::string::npos, attributes.find("Tag_CPU_arch: v4\n"))
            << object << " is not built for ARMv4:\n" << attributes;
    }
    EXPECT_GE(objects, 19);    // the decoder and class-library sources

    std::vector<armv4::S_line> lines;
    ASSERT_TRUE(armv4::ReadListing(std::string(KOVA_OBJDUMP) + " -d -C " + LIBRARY_FILE, lines));
    int checked = 0, literals = 0;
    std::vector<std::string> faults;
    std::map<std::string, int> transfers, mnemonics;
    std::map<std::string, S_outside> outside;
    for (const armv4::S_line &line : lines) {
        if (line.literal) {
            ++literals;
            continue;
        }
        const S_piece *piece = PieceAt(pieces, line.address);
        armv4::S_verdict v = armv4::Classify(line);
        if (piece && !piece->ours) {
            S_outside &o = outside[Group(piece->file)];
            ++o.instructions;
            if (!v.armv4) {
                ++o.not_armv4[armv4::BaseMnemonic(line.mnemonic)];
                o.functions.insert(line.function);
            }
            continue;
        }
        // Ours, or alignment between pieces.
        ++checked;
        ++mnemonics[armv4::BaseMnemonic(line.mnemonic)];
        std::string form = armv4::ControlTransferForm(line);
        if (!form.empty())
            ++transfers[form];
        if (!v.armv4)
            faults.push_back(line.function + " (" + (piece ? BaseName(piece->file) : "between pieces") +
                             ") " + Describe(line, v));
    }

    std::ostringstream report;
    report << LIBRARY << ".dll: " << checked << " instructions of its own code checked (" << objects
           << " objects and the linker's PLT), " << literals << " literal words skipped\n"
           << "transfers through registers: " << Counts(transfers) << "\n"
           << "mnemonics: " << Counts(mnemonics) << "\n"
           << "code from elsewhere, not checked:\n";
    for (const auto &o : outside) {
        report << o.first << ": " << o.second.instructions
               << " instructions; not ARMv4: " << Counts(o.second.not_armv4) << "\n";
        std::vector<std::string> functions(o.second.functions.begin(), o.second.functions.end());
        report << Lines(functions, 4);
    }
    std::ofstream(OutputPath("sp-library", ".txt")) << report.str() << "not ARMv4 in its own code:\n"
                                                    << Lines(faults, faults.size());
    printf("%s", report.str().c_str());

    EXPECT_GT(checked, 10000);
    EXPECT_GT(transfers["mov pc, lr"], 0) << "returns of ARMv4 code are MOV PC, LR";
    EXPECT_TRUE(faults.empty()) << faults.size() << " instructions that are not ARMv4:\n" << Lines(faults);
}

// ---- The generated routines ----

const char *const ENTRY_NAMES[] = {
    "AVERAGE_FULL", "AVERAGE_H", "AVERAGE_V", "AVERAGE_D", "PUT_FULL", "PUT_H0", "PUT_H1", "PUT_V0",
    "PUT_V1", "PUT_D0", "PUT_D1", "COPY8", "COPY16", "IDCT_SPARSE", "IDCT_FULL", "DC_ADD_WMMX",
};
static_assert(sizeof ENTRY_NAMES / sizeof ENTRY_NAMES[0] == ENTRY_DC_ADD_WMMX + 1, "one name per routine");

struct S_generated {
    std::vector<uint32_t> words;
    std::vector<bool> data;           // constants and addresses, not instructions
    std::vector<uint32_t> entries;    // word index of each routine
};

// An emitter whose data blocks are all zero. Assembled next to the real routines (another block,
// so every absolute address differs too), only the data words come out different. It forwards,
// since the system code has no type information to derive the assembler from.
class C_zero_data_emitter : public C_arm_emitter {
public:
    C_arm_assembler a;

    void EmitPrologue(int32_t frame) override { a.EmitPrologue(frame); }
    void EmitEpilogue() override { a.EmitEpilogue(); }
    void Align(int32_t n) override { a.Align(n); }
    void EmitOpImm3(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t imm3) override { a.EmitOpImm3(op, rd, rn, rm, imm3); }
    void EmitOp3(int32_t op, int32_t rd, int32_t rn, int32_t rm) override { a.EmitOp3(op, rd, rn, rm); }
    void EmitOpShift(int32_t op, int32_t rd, int32_t rn, int32_t rm, int32_t type, int32_t amount) override
    {
        a.EmitOpShift(op, rd, rn, rm, type, amount);
    }
    void EmitMul4(int32_t op, int32_t w, int32_t x, int32_t y, int32_t z) override { a.EmitMul4(op, w, x, y, z); }
    void EmitMovImm(int32_t rd, int32_t value) override { a.EmitMovImm(rd, value); }
    void EmitOp2(int32_t op, int32_t rd, int32_t rn) override { a.EmitOp2(op, rd, rn); }
    void EmitOpImm(int32_t op, int32_t rd, int32_t rn, int32_t immediate) override { a.EmitOpImm(op, rd, rn, immediate); }
    void EmitLabelLoad(int32_t op, int32_t rd, S_asm_node *label, int32_t addend) override
    {
        a.EmitLabelLoad(op, rd, label, addend);
    }
    void EmitBranch(int32_t kind, int32_t condition, S_asm_node *label) override { a.EmitBranch(kind, condition, label); }
    void EmitMulConst(int32_t rd, int32_t rn, int32_t k) override { a.EmitMulConst(rd, rn, k); }
    void SetByteAccess() override { a.SetByteAccess(); }
    void SetHalfwordAccess() override { a.SetHalfwordAccess(); }
    void SetSignedByteAccess() override { a.SetSignedByteAccess(); }
    void SetSignedHalfwordAccess() override { a.SetSignedHalfwordAccess(); }
    void SetCondition(int32_t condition) override { a.SetCondition(condition); }
    void SetFlags() override { a.SetFlags(); }
    void HoistNext() override { a.HoistNext(); }
    S_asm_node *NewLabel(bool place) override { return a.NewLabel(place); }
    void PlaceLabel(S_asm_node *node) override { a.PlaceLabel(node); }
    S_asm_node *NewData(const void *, int32_t length) override { return a.NewData(nullptr, length); }
    void EmitLabelAddress(S_asm_node *label) override { a.EmitLabelAddress(label); }
    bool Assemble() override { return a.Assemble(); }
    void *GetEntryPoint(int32_t index) override { return a.GetEntryPoint(index); }
};

std::vector<uint32_t> Words(const uint8_t *code, uint32_t size)
{
    std::vector<uint32_t> words((size + 3) / 4, 0);
    memcpy(words.data(), code, size);
    return words;
}

// The routines as the frame store generates them, with the processor's Wireless MMX or not (or the
// inverse DCT's alone).
void Generate(bool wireless_mmx, S_generated &g, bool motion_compensation = true)
{
    C_arm_assembler real;
    C_zero_data_emitter probe;
    for (C_arm_emitter *e : {static_cast<C_arm_emitter *>(&real), static_cast<C_arm_emitter *>(&probe)}) {
        if (motion_compensation)
            GenerateMcRoutines(e);
        GenerateIdctRoutines(e, wireless_mmx);
        ASSERT_TRUE(e->Assemble());
    }
    ASSERT_EQ(real.CodeSize(), probe.a.CodeSize());
    g.words = Words(real.CodeStart(), real.CodeSize());
    std::vector<uint32_t> zero = Words(probe.a.CodeStart(), probe.a.CodeSize());
    g.data.resize(g.words.size());
    for (size_t i = 0; i < g.words.size(); ++i)
        g.data[i] = g.words[i] != zero[i];
    for (int32_t i = 0; void *entry = real.GetEntryPoint(i); ++i)
        g.entries.push_back(uint32_t(static_cast<uint8_t *>(entry) - real.CodeStart()) / 4);
    size_t first = motion_compensation ? 0 : ENTRY_IDCT_SPARSE;
    ASSERT_EQ(size_t(wireless_mmx ? ENTRY_DC_ADD_WMMX + 1 : ENTRY_DC_ADD_WMMX) - first, g.entries.size());
}

std::string RoutineAt(const S_generated &g, uint32_t index)
{
    std::string name = "before the first routine";
    for (size_t e = 0; e < g.entries.size(); ++e)
        if (g.entries[e] <= index)
            name = std::string(ENTRY_NAMES[e]) + " +" + std::to_string(4 * (index - g.entries[e]));
    return name;
}

struct S_scan {
    int instructions = 0;
    int data = 0;
    int wireless_mmx = 0;    // coprocessor words of the Wireless MMX DC add
    std::map<std::string, int> transfers;
    std::vector<std::string> faults;
};

// Writes the words to a file and has objdump decode it. Instructions from word `armv4_end` on are
// the Wireless MMX routine, which runs only where the processor has it: counted, not checked.
void Scan(const std::vector<uint32_t> &words, const S_generated &g, const std::string &name, size_t armv4_end,
          S_scan &scan)
{
    std::vector<armv4::S_line> lines = Decode(words, name);
    ASSERT_EQ(words.size(), lines.size()) << "objdump decoded another number of words";
    for (const armv4::S_line &line : lines) {
        uint32_t index = line.address / 4;
        ASSERT_LT(index, words.size());
        ASSERT_EQ(words[index], line.word) << "objdump read other words at " << line.address;
        if (g.data[index]) {
            ++scan.data;
            continue;
        }
        armv4::S_verdict v = armv4::Classify(line);
        if (index >= armv4_end) {
            scan.wireless_mmx += std::string(v.isa) == "coprocessor";
            continue;
        }
        ++scan.instructions;
        std::string form = armv4::ControlTransferForm(line);
        if (!form.empty())
            ++scan.transfers[form];
        if (!v.armv4)
            scan.faults.push_back(RoutineAt(g, index) + ": " + Describe(line, v));
    }
    printf("%s: %d instructions checked, %d data words, %d Wireless MMX words; transfers through "
           "registers: %s\n", name.c_str(), scan.instructions, scan.data, scan.wireless_mmx,
           Counts(scan.transfers).c_str());
}

TEST(SpLibraryArmv4, RoutinesWithoutWirelessMmxAreArmv4)
{
    S_generated g;
    ASSERT_NO_FATAL_FAILURE(Generate(false, g));
    S_scan scan;
    ASSERT_NO_FATAL_FAILURE(Scan(g.words, g, "routines", g.words.size(), scan));
    EXPECT_GT(scan.instructions, 1000);
    EXPECT_GT(scan.data, 0) << "the transforms' constants were taken for code";
    EXPECT_GE(scan.transfers["pop {..., pc}"], int(ENTRY_DC_ADD_WMMX)) << "routines return with LDMFD SP!, {..., PC}";
    EXPECT_TRUE(scan.faults.empty()) << scan.faults.size() << " instructions that are not ARMv4:\n"
                                     << Lines(scan.faults);
}

// The inverse DCT and the DC add read the prediction and write the picture a word (or, Wireless
// MMX, a doubleword) at a time: their code, the shared subroutines included, has no byte load or
// store at all (coefficients move as halfwords).
TEST(GeneratedIdct, MovesPixelsByWords)
{
    for (bool wireless_mmx : {false, true}) {
        S_generated g;
        ASSERT_NO_FATAL_FAILURE(Generate(wireless_mmx, g, false));
        std::vector<armv4::S_line> lines = Decode(g.words, wireless_mmx ? "idct-wmmx" : "idct");
        ASSERT_EQ(g.words.size(), lines.size());
        std::map<std::string, int> accesses;
        std::vector<std::string> bytes;
        for (const armv4::S_line &line : lines) {
            if (g.data[line.address / 4])
                continue;
            std::string m = armv4::BaseMnemonic(line.mnemonic);
            if (m.compare(0, 2, "ld") == 0 || m.compare(0, 2, "st") == 0 || m == "pop" || m == "push")
                ++accesses[m];
            if (m == "ldrb" || m == "strb" || m == "ldrsb")
                bytes.push_back(Describe(line, armv4::Classify(line)));
        }
        printf("inverse DCT%s: %s\n", wireless_mmx ? " (Wireless MMX)" : "", Counts(accesses).c_str());
        EXPECT_TRUE(bytes.empty()) << bytes.size() << " byte accesses:\n" << Lines(bytes);
        EXPECT_GT(accesses["ldr"], 0);
        EXPECT_GT(accesses["str"], 0);
    }
}

typedef void *(*t_init_codec)(int32_t, int32_t, uint32_t, int32_t, int32_t);
typedef void (*t_close_codec)(void *);

// What the library itself generates on this processor is what the routine check decodes (without
// Wireless MMX: all of it).
TEST(SpLibraryArmv4, TheLibraryGeneratesTheCheckedRoutines)
{
    void *module = dlopen(LIBRARY_FILE.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    auto init = reinterpret_cast<t_init_codec>(dlsym(module, "InitCodec"));
    auto close = reinterpret_cast<t_close_codec>(dlsym(module, "CloseCodec"));
    ASSERT_TRUE(init && close);
    void *codec = init(64, 64, 'x' | 'v' << 8 | 'i' << 16 | 'd' << 24, 0, 0);
    ASSERT_NE(nullptr, codec);
    const S_frame_store &frames = static_cast<C_mpeg4_decoder *>(codec)->frames;
    ASSERT_TRUE(frames.routines_ready);
    const auto *assembler = static_cast<const C_arm_assembler *>(frames.emitter);
    std::vector<uint32_t> words = Words(assembler->CodeStart(), assembler->CodeSize());

    bool wireless_mmx = IsWirelessMmxPresent();
    S_generated g;
    ASSERT_NO_FATAL_FAILURE(Generate(wireless_mmx, g));
    ASSERT_EQ(g.words.size(), words.size());
    int different = 0;
    for (size_t i = 0; i < words.size(); ++i)
        different += !g.data[i] && words[i] != g.words[i];
    EXPECT_EQ(0, different) << "instruction words that differ from the checked routines";

    S_scan scan;
    size_t armv4_end = wireless_mmx ? g.entries[ENTRY_DC_ADD_WMMX] : words.size();
    ASSERT_NO_FATAL_FAILURE(Scan(words, g, "library-routines", armv4_end, scan));
    EXPECT_GT(scan.instructions, 1000);
    if (wireless_mmx) {
        EXPECT_GT(scan.wireless_mmx, 0);
    }
    EXPECT_TRUE(scan.faults.empty()) << scan.faults.size() << " instructions that are not ARMv4:\n"
                                     << Lines(scan.faults);
    close(codec);
    dlclose(module);
}

}    // namespace
