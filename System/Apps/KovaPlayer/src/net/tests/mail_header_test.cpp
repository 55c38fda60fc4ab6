/*
 * Tests the mail header helpers. EncodeHeaderWord's plain, quoted and encoded-word outputs are
 * checked against fixed strings, and its encoded words are decoded back by Python's email.header
 * on random texts. It then checks parsing of addresses, domains and phrases, and the trimming of
 * trailing blanks. Encoded turns the encoder's byte vector into a string so the results compare as
 * text.
 */
#include "mail_header.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run_python.h"

using run_python::RunPython;

// The length is given in UTF-16 units, not bytes.
static std::string Encoded(const std::u16string &text, bool quote_spaces, bool always_quote) {
    C_vector<uint8_t> out;
    EncodeHeaderWord(text.data(), uint32_t(text.size()), out, quote_spaces, always_quote);
    return std::string(reinterpret_cast<const char *>(out.Data()), out.Size());
}

TEST(MailHeader, EncodeHeaderWordForms) {
    EXPECT_EQ(Encoded(u"plain", false, false), "plain");
    EXPECT_EQ(Encoded(u"two words", false, false), "two words");
    EXPECT_EQ(Encoded(u"two words", true, false), "\"two words\"");
    EXPECT_EQ(Encoded(u"one", true, false), "one");
    EXPECT_EQ(Encoded(u"one", false, true), "\"one\"");
    // é becomes the UTF-8 bytes C3 A9, so "=C3=A9". The space becomes "_", so a literal '=', '?'
    // or '_' must be escaped as =3D, =3F and =5F.
    EXPECT_EQ(Encoded(u"caf\u00e9 a=b?_", false, false), "=?utf-8?q?caf=C3=A9_a=3Db=3F=5F?=");
    EXPECT_EQ(Encoded(u"\u00e9", true, true), "=?utf-8?q?=C3=A9?=");   // an encoded word is never quoted
}

// Python's email.header decodes the words back to the texts.
TEST(MailHeader, EncodeHeaderWordAgainstPython) {
    // A fixed seed makes the same 40 texts on every run.
    std::mt19937 random(11);
    std::vector<std::u16string> texts;
    std::string program = "from email.header import decode_header\nfor w in '''";
    for (int i = 0; i < 40; ++i) {
        std::u16string t = u"\u00fc";   // at least one unit that asks for the encoded form
        for (int n = int(random() % 15); n > 0; --n) {
            uint32_t kind = random() % 3;
            // The units come from three ranges: 32 to 126, 0xA0 to 0x79F, and 0x3000 to 0x7FFF.
            // None falls in 0xD800 to 0xDFFF, so each unit is a whole character.
            t += kind == 0 ? char16_t(32 + random() % 95) : kind == 1 ? char16_t(0xa0 + random() % 0x700)
                                                                    : char16_t(0x3000 + random() % 0x5000);
        }
        texts.push_back(t);
        program += Encoded(t, false, false) + "\n";
    }
    // [:-1] drops the empty piece after the last newline. The unpacking fails unless each word
    // decodes to exactly one (bytes, charset) pair. UTF-16BE hex gives 4 digits per unit.
    program += "'''.split('\\n')[:-1]:\n"
               "    (b, cs), = decode_header(w)\n"
               "    print(b.decode(cs).encode('utf-16-be').hex())\n";
    std::istringstream in(RunPython(program));
    for (const std::u16string &t : texts) {
        std::string hex;
        std::getline(in, hex);
        std::u16string decoded;
        // Each 4 digits become one unit, for example "00fc" becomes 0x00FC.
        for (size_t i = 0; i + 3 < hex.size(); i += 4)
            decoded += char16_t(std::stoi(hex.substr(i, 4), nullptr, 16));
        EXPECT_EQ(decoded, t) << Encoded(t, false, false);
    }
}

TEST(MailHeader, Addresses) {
    struct S_case {
        const char *text;
        bool ok;
        const char *address;
        size_t consumed;
    };
    // consumed is how far p moved. The first address is 8 + 1 + 16 = 25 characters, and it stops
    // before '>'. A quoted local part loses its quotes. On failure p does not move and out stays
    // empty.
    const S_case cases[] = {
        {"john.doe@mail.example.com>", true, "john.doe@mail.example.com", 25},
        {"a@b", true, "a@b", 3},
        {"\"john doe\"@example.com", true, "john doe@example.com", 22},
        {"john@", false, "", 0},
        {"john", false, "", 0},
        {"john@[1.2.3.4]", false, "", 0},
        {"john@example.", false, "", 0},
        {"john.@example.com", false, "", 0},
    };
    for (const S_case &c : cases) {
        const char *p = c.text;
        Cstr_c out;
        EXPECT_EQ(ParseAddrSpec(p, out), c.ok) << c.text;
        EXPECT_STREQ(out.Chars(), c.address) << c.text;
        EXPECT_EQ(size_t(p - c.text), c.consumed) << c.text;
    }
    const char *p = "mail.example.com rest";
    Cstr_c domain;
    EXPECT_TRUE(ParseDomain(p, domain));
    EXPECT_STREQ(domain.Chars(), "mail.example.com");
    // p is left on the first character after the domain.
    EXPECT_STREQ(p, " rest");
    p = "[10.0.0.1]";
    EXPECT_FALSE(ParseDomain(p, domain));

    p = "John  \"Q\" Doe <j@x>";
    Cstr_c phrase;
    EXPECT_TRUE(ReadPhrase(p, phrase));
    EXPECT_STREQ(phrase.Chars(), "John  \"Q\" Doe ");   // blanks and quotes are no delimiters here
    EXPECT_STREQ(p, "<j@x>");
    // At "<" nothing is read, so an empty phrase fails.
    EXPECT_FALSE(ReadPhrase(p, phrase));

    C_vector<uint8_t> bytes;
    for (char c : std::string("ab \t "))
        bytes.PushBack(uint8_t(c));
    // Both spaces and the tab are removed from "ab \t ", leaving the 2 letters.
    TrimTrailingBlanks(bytes);
    EXPECT_EQ(bytes.Size(), 2u);
}
