// Preloaded into the player by bench/playback/run (never part of the player): defines the weak
// KovaPlaybackEvent that the player calls when it is there (playback_stats.h), counts the events
// and writes them to the file named by KOVA_PLAYBACK_COUNTS when the program ends. Counting costs
// the player a call and an add per event.
#include <stdio.h>
#include <stdlib.h>

static const char *const NAMES[] = {"video_packets", "video_packets_late", "mp3_frames", "plain0", "plain1",
                                    "wmmx", "zoomed0", "zoomed1"};
enum { EVENTS = sizeof NAMES / sizeof NAMES[0] };
static unsigned counts[EVENTS];

void KovaPlaybackEvent(int event)
{
    if (event >= 0 && event < EVENTS)
        __sync_fetch_and_add(&counts[event], 1);
}

__attribute__((destructor)) static void WriteCounts(void)
{
    const char *path = getenv("KOVA_PLAYBACK_COUNTS");
    FILE *f = path ? fopen(path, "w") : NULL;
    if (!f)
        return;
    for (int i = 0; i < EVENTS; ++i)
        fprintf(f, "%s %u\n", NAMES[i], counts[i]);
    fclose(f);
}
