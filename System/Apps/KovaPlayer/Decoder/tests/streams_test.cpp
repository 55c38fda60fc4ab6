// Real streams from two independent encoders (ffmpeg's mpeg4 and libxvid), decoded with m4vdec
// through both library builds and on both processors, against ffmpeg's own decode.
// KOVA_TEST_NOT_QUICK: its cases take too long for the quick set.
// KOVA_TEST_USES m4vdec: the tool, with both builds of the library in its folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "build_product.h"
#include "run_command.h"

namespace {

const std::string BUILD_DIR = KOVA_BUILD_DIR;
const std::string SOURCE_DIR = KOVA_SOURCE_DIR;
const std::string FIXTURE_DIR = BUILD_DIR + "/decoder-fixtures";
const std::string M4VDEC = KOVA_PRODUCT(m4vdec);
// The tool's folder holds the libraries that its target copies there, as the player's does.
const std::string M4VDEC_DIR = M4VDEC.substr(0, M4VDEC.rfind('/'));

std::string ThisCpu()
{
    const char *cpu = getenv("KOVA_CPU");
    return cpu ? cpu : "pxa270";
}

std::string OtherCpu() { return ThisCpu() == "pxa270" ? "arm926" : "pxa270"; }

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs a host command; its output goes to out.
int Run(const std::string &command, std::string *out = nullptr)
{
    int status = -1;
    std::string text = run_command::RunCommand(command + " 2>&1", &status);
    if (out)
        *out = text;
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a fixture once: written under a temporary name and renamed, so that runs on the two
// processors may make it at the same time.
void Make(const std::string &path, const std::string &command_to_temp)
{
    if (Exists(path))
        return;
    std::string temp = path + ".tmp" + std::to_string(getpid());
    std::string out;
    ASSERT_EQ(0, Run(command_to_temp + " '" + temp + "'", &out)) << out;
    ASSERT_EQ(0, rename(temp.c_str(), path.c_str()));
}

void Encode(const std::string &avi, const std::string &size, int frames, const std::string &options)
{
    mkdir(FIXTURE_DIR.c_str(), 0777);
    Make(avi, "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=25 -frames:v " +
                  std::to_string(frames) + " -threads 1 -vtag XVID " + options + " -f avi");
}

// m4vdec on a processor with one of the builds; the number of pictures it reported.
int Decode(const std::string &avi, const std::string &yuv, const std::string &cpu, const std::string &library)
{
    std::string out;
    std::string command = "KOVA_CPU=" + cpu + " '" + SOURCE_DIR + "/scripts/qemu-run' '" + M4VDEC + "' --library '" +
                          M4VDEC_DIR + "/" + library + "' '" + avi + "' '" + yuv + "'";
    int status = Run(command, &out);
    EXPECT_EQ(0, status) << command << "\n" << out;
    int pictures = -1;
    size_t at = out.find("pictures: ");
    if (at != std::string::npos)
        pictures = atoi(out.c_str() + at + 10);
    return pictures;
}

struct S_stream {
    const char *name;
    const char *size;
    const char *options;
    // Pictures are handed out one call late (reordering of B pictures): the first one twice.
    int delay;
    // Gates a few dB under what the stream measures: lowest picture and mean PSNR.
    double picture_gate;
    double mean_gate;
    // Compared with the source pictures (this filter over testsrc2) instead of ffmpeg's decode,
    // where ffmpeg's decoder departs from the standard.
    const char *source_filter;
};

void PrintTo(const S_stream &s, std::ostream *out) { *out << s.name; }

class Streams : public ::testing::TestWithParam<S_stream> {};

TEST_P(Streams, DecodeLikeTheReferenceDecoder)
{
    const S_stream &s = GetParam();
    const int frames = 36;
    std::string avi = FIXTURE_DIR + "/" + s.name + ".avi";
    std::string reference = FIXTURE_DIR + "/" + s.name + ".ref.yuv";
    if (s.source_filter) {
        std::string filter = std::string(" -vf ") + s.source_filter;
        Encode(avi, s.size, frames, s.options + filter);
        Make(reference, "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::string(s.size) +
                            ":rate=25 -frames:v " + std::to_string(frames) + filter + " -f rawvideo -pix_fmt yuv420p");
    } else {
        Encode(avi, s.size, frames, s.options);
        Make(reference, "ffmpeg -nostdin -v error -y -i '" + avi + "' -f rawvideo -pix_fmt yuv420p -vsync passthrough");
    }

    std::string base = FIXTURE_DIR + "/" + s.name + "." + ThisCpu();
    int n_ppc = Decode(avi, base + ".ppc.yuv", ThisCpu(), "Codec_Kova_PPC.dll");
    int n_sp = Decode(avi, base + ".sp.yuv", ThisCpu(), "Codec_Kova_SP.dll");
    int n_other = Decode(avi, base + ".other.yuv", OtherCpu(), "Codec_Kova_PPC.dll");
    std::vector<uint8_t> ours = ReadAll(base + ".ppc.yuv");
    // Both builds and both processors give the same bytes.
    EXPECT_EQ(n_ppc, n_sp);
    EXPECT_EQ(n_ppc, n_other);
    EXPECT_TRUE(ours == ReadAll(base + ".sp.yuv")) << "SmartPhone build differs";
    EXPECT_TRUE(ours == ReadAll(base + ".other.yuv")) << OtherCpu() << " differs";

    int w = 0, h = 0;
    sscanf(s.size, "%dx%d", &w, &h);
    const size_t picture = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
    std::vector<uint8_t> ref = ReadAll(reference);
    size_t n_ref = ref.size() / picture;
    ASSERT_EQ(size_t(n_ppc), ours.size() / picture);
    ASSERT_GE(n_ref, size_t(frames) - 3);
    // One picture per chunk: as many as the reference decoder gives; the source has one more for
    // every picture the encoder still held at the end.
    if (s.source_filter) {
        ASSERT_LE(size_t(n_ppc), n_ref);
        ASSERT_GE(size_t(n_ppc), n_ref - 2);
        n_ref = size_t(n_ppc);
    } else {
        ASSERT_EQ(n_ref, size_t(n_ppc));
    }
    if (s.delay) {
        EXPECT_TRUE(std::equal(ours.begin(), ours.begin() + long(picture), ours.begin() + long(picture)));
    }
    // The last picture depends on how the end of the stream is flushed, which DecodeFrame has no
    // call for: it is left out.
    double sum = 0, worst = 1e9;
    size_t compared = n_ref - 1;
    for (size_t i = 0; i < compared; ++i) {
        const uint8_t *a = ours.data() + (i + size_t(s.delay)) * picture, *b = ref.data() + i * picture;
        double se = 0;
        for (size_t k = 0; k < picture; ++k) {
            int d = int(a[k]) - int(b[k]);
            se += d * d;
        }
        double psnr = se == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(picture) / se);
        sum += psnr;
        worst = std::min(worst, psnr);
        EXPECT_GE(psnr, s.picture_gate) << "picture " << i;
    }
    double mean = sum / double(compared);
    EXPECT_GE(mean, s.mean_gate);
    RecordProperty("mean_psnr", std::to_string(mean));
    printf("%s: %zu pictures, mean PSNR %.2f dB, lowest %.2f dB\n", s.name, compared, mean, worst);
}

// Rounding control alternates in every P-VOP with both encoders; libxvid uses AC prediction and
// packs B-VOPs behind their references.
const S_stream STREAMS[] = {
    {"mpeg4_176x144_p", "176x144", "-c:v mpeg4 -q:v 4 -bf 0", 0, 58, 61, nullptr},
    {"mpeg4_320x240_b2_4mv_acpred", "320x240", "-c:v mpeg4 -q:v 4 -bf 2 -flags +mv4+aic", 1, 65, 66, nullptr},
    {"mpeg4_640x480_b3_mpegquant", "640x480", "-c:v mpeg4 -q:v 3 -bf 3 -mpeg_quant 1 -flags +mv4", 1, 64, 65, nullptr},
    {"mpeg4_200x120_b1_pan", "200x120",
     "-c:v mpeg4 -q:v 5 -bf 1 -flags +mv4+aic -vf scroll=h=0.01:v=0.007", 1, 55, 57, nullptr},
    {"mpeg4_320x240_p_mpegquant", "320x240", "-c:v mpeg4 -q:v 2 -bf 0 -mpeg_quant 1 -flags +aic", 0, 60, 61, nullptr},
    // Adaptive quantisation: AC prediction across macroblocks of different quantisers.
    {"mpeg4_320x240_b1_adaptive_quant", "320x240",
     "-c:v mpeg4 -b:v 300k -bf 1 -lumi_mask 0.3 -dark_mask 0.3 -p_mask 0.3 -flags +aic+mv4", 1, 58, 63, nullptr},
    {"xvid_176x144_p", "176x144", "-c:v libxvid -q:v 4 -bf 0", 0, 58, 61, nullptr},
    {"xvid_320x240_b2_mpegquant", "320x240", "-c:v libxvid -q:v 4 -bf 2 -mpeg_quant 1", 0, 61, 62, nullptr},
    {"xvid_640x480_b1_4mv", "640x480", "-c:v libxvid -b:v 1M -bf 1 -flags +mv4", 0, 59, 63, nullptr},
    {"xvid_200x120_b3_pan", "200x120",
     "-c:v libxvid -b:v 300k -bf 3 -flags +mv4 -vf scroll=h=0.01:v=0.007", 0, 56, 61, nullptr},
    // Pictures one to three macroblocks wide: motion-vector prediction at the edges, vectors
    // far outside the picture.
    {"mpeg4_16x16_p", "16x16", "-c:v mpeg4 -q:v 4 -bf 0 -flags +mv4", 0, 58, 61, nullptr},
    {"mpeg4_34x18_b1", "34x18", "-c:v mpeg4 -q:v 4 -bf 1 -flags +mv4", 1, 61, 62, nullptr},
    {"mpeg4_48x32_b2_pan", "48x32",
     "-c:v mpeg4 -q:v 3 -bf 2 -flags +mv4+aic -vf scroll=h=0.05:v=0.03", 1, 59, 61, nullptr},
    {"xvid_32x32_b1", "32x32", "-c:v libxvid -q:v 4 -bf 1 -flags +mv4", 0, 60, 61, nullptr},
    // One macroblock wide: left and top-right candidates fall outside, the top one is the
    // predictor. ffmpeg's decoder takes both as zero there, so the source is the reference.
    {"xvid_16x64_pan", "16x64", "-c:v libxvid -q:v 3 -bf 0 -flags +mv4", 0, 36, 37, "scroll=h=0.03:v=0.02"},
    {"xvid_16x48_b1_pan", "16x48", "-c:v libxvid -q:v 3 -bf 1 -flags +mv4", 0, 37, 38, "scroll=h=0.02:v=0.03"},
    // Video packets (resync markers): prediction does not cross their boundaries.
    {"mpeg4_176x144_p_packets400", "176x144", "-c:v mpeg4 -q:v 4 -bf 0 -ps 400 -flags +mv4+aic", 0, 58, 61, nullptr},
    {"mpeg4_320x240_b2_packets1000", "320x240", "-c:v mpeg4 -q:v 4 -bf 2 -ps 1000 -flags +mv4", 1, 58, 66, nullptr},
    {"mpeg4_200x120_b1_packets400_mpegquant", "200x120",
     "-c:v mpeg4 -q:v 5 -bf 1 -ps 400 -mpeg_quant 1 -flags +aic -vf scroll=h=0.01:v=0.007", 1, 56, 57, nullptr},
    // Data partitioning, in one packet a picture and in many.
    {"mpeg4_176x144_b1_partitioned", "176x144",
     "-c:v mpeg4 -q:v 4 -bf 1 -data_partitioning 1 -flags +mv4+aic", 1, 61, 62, nullptr},
    {"mpeg4_320x240_b2_partitioned_packets500", "320x240",
     "-c:v mpeg4 -q:v 4 -bf 2 -data_partitioning 1 -ps 500 -flags +mv4 -vf scroll=h=0.01:v=0.007", 1, 63, 66, nullptr},
    {"mpeg4_200x120_p_partitioned_packets300_mpegquant", "200x120",
     "-c:v mpeg4 -q:v 3 -bf 0 -data_partitioning 1 -ps 300 -mpeg_quant 1 -flags +aic", 0, 57, 58, nullptr},
    // Packed streams where references stand alone in their chunks: at every closed group's start,
    // and wherever fast motion makes the encoder code P pictures without B pictures between.
    {"xvid_176x144_b2_closed_groups", "176x144", "-c:v libxvid -q:v 4 -bf 2 -g 10 -flags +cgop", 0, 62, 64, nullptr},
    {"xvid_320x240_b2_fast_motion", "320x240",
     "-c:v libxvid -b:v 800k -bf 2 -me_quality 6 -vf scroll=h=0.05:v=0.02", 0, 55, 60, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Encoders, Streams, ::testing::ValuesIn(STREAMS),
                         [](const ::testing::TestParamInfo<S_stream> &info) { return std::string(info.param.name); });

// Tools this decoder refuses: no pictures, no crash.
TEST(RefusedStreams, GiveNoPictures)
{
    const struct {
        const char *name;
        const char *options;
    } cases[] = {
        {"refused_mpeg4_qpel", "-c:v mpeg4 -q:v 4 -flags +qpel"},
        {"refused_xvid_qpel", "-c:v libxvid -q:v 4 -flags +qpel"},
        {"refused_xvid_gmc", "-c:v libxvid -q:v 4 -gmc 1"},
        {"refused_mpeg4_interlaced", "-c:v mpeg4 -q:v 4 -flags +ildct"},
    };
    for (const auto &c : cases) {
        std::string avi = FIXTURE_DIR + "/" + c.name + ".avi";
        Encode(avi, "176x144", 12, c.options);
        EXPECT_EQ(0, Decode(avi, FIXTURE_DIR + "/" + c.name + "." + ThisCpu() + ".yuv", ThisCpu(),
                            "Codec_Kova_PPC.dll"))
            << c.name;
    }
}

}    // namespace
