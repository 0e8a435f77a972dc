// The converter's start-up pieces without a window: the caller's language codes and the media
// panel's value rules.
#include <QTest>

#include "LanguageCodeMap.h"
#include "MediaValueText.h"

namespace {

// The lookups name one video and one audio index and return an empty string for any other, so a
// test can ask for a missing name with an index such as -1 and expect the third member, "Unknown".
MediaNames Names()
{
    return {[](int i) { return i == VIDEO_INDEX_H264 ? QStringLiteral("H264") : QString(); },
            [](int i) { return i == AUDIO_INDEX_AAC ? QStringLiteral("AAC") : QString(); },
            QStringLiteral("Unknown")};
}

// Video bit rate is given in kbit/s but audio bit rate in bit/s. Fields without a parameter stay
// zero, nChannels among them, so a test that needs channels sets them on the result.
MEDIA_PARA Para(int video, int bitRate, int width, int height, float rate, int audio, int sample,
                int audioBitRate)
{
    MEDIA_PARA para{};
    para.nVideoType = video;
    para.nVideoBitRate = bitRate;
    para.nWidth = width;
    para.nHeight = height;
    para.fFrameRate = rate;
    para.nAudioType = audio;
    para.nSampleRate = sample;
    para.nAudioBitRate = audioBitRate;
    return para;
}

}  // namespace

class QuintarMainTest : public QObject {
    Q_OBJECT

private slots:
    void languageCodeSelectsIndex_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        // Pairs of code and expected index. The first 18 rows reach each index from 0 to 18 except
        // 1 once; the last four are codes in the gaps, just past 29 and at the int limit, which
        // all give 1.
        const int table[][2] = {{0, 0},   {2, 8},   {4, 15},  {5, 16},        {7, 13},  {8, 5},
                                {9, 14},  {11, 2},  {12, 10}, {13, 12},       {14, 3},  {15, 4},
                                {17, 18}, {24, 11}, {25, 9},  {26, 6},        {27, 17}, {29, 7},
                                {1, 1},   {3, 1},   {30, 1},  {2147483647, 1}};
        for (const auto& row : table) {
            QTest::addRow("code %d", row[0]) << row[0] << row[1];
        }
    }
    void languageCodeSelectsIndex()
    {
        QFETCH(int, code);
        QFETCH(int, index);
        QCOMPARE(LanguageIndexOfCode(code), index);
    }

    void languageCodeParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("code");
        QTest::newRow("zero") << "0" << true << 0;
        QTest::newRow("dutch") << "13" << true << 13;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        // One more than an int holds: it must be refused, not wrapped. The next row would turn
        // into -1 if it were cut to 32 bits.
        QTest::newRow("one past") << "2147483648" << false << 0;
        QTest::newRow("unsigned max") << "4294967295" << false << 0;
        QTest::newRow("negative") << "-1" << false << 0;
        QTest::newRow("text") << "French" << false << 0;
        QTest::newRow("path") << "/tmp/clip.mp4" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void languageCodeParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, code);
        // No row expects -7, so finding it afterwards proves that a refused text left the output
        // untouched. Zero could not show this, as it is a valid code.
        int parsed = -7;
        QCOMPARE(ParseLanguageCode(text, &parsed), valid);
        QCOMPARE(parsed, valid ? code : -7);
    }

    void targetFallsBackToSourceForVideoOnly()
    {
        const MEDIA_PARA source =
            Para(VIDEO_INDEX_H264, 2048, 704, 576, 25.0f, AUDIO_INDEX_AAC, 44100, 64000);
        // The zero bit rate, size and frame rate take the source's values, while the zero sample
        // rate and audio bit rate stay "Unknown" although the source has 44100 and 64000.
        const MEDIA_PARA target = Para(VIDEO_INDEX_H264, 0, 0, 0, 0.0f, AUDIO_INDEX_AAC, 0, 0);
        const QStringList texts = TargetValueTexts(source, target, Names());
        QCOMPARE(texts,
                 (QStringList{"H264", "2048 kbps", "704 x 576", "25.0", "AAC", "Unknown",
                              "Unknown"}));
    }

    // The audio bit rate, counted in bit/s, reads in kbit/s as the video's does; a rate no sound
    // of its sample rate and channels can have (a damaged header's) reads as unknown.
    void audioBitRateReadsInKbpsWhenSoundCanHaveIt_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("G.711") << 8000 << 1 << 64000 << "64 kbps";
        QTest::newRow("AAC rounded") << 44100 << 2 << 127999 << "128 kbps";
        QTest::newRow("stereo PCM") << 48000 << 2 << 1536000 << "1536 kbps";
        // One bit/s above 8000 x 1 channel x 32 bits = 256000.
        QTest::newRow("above mono PCM") << 8000 << 1 << 256001 << "Unknown";
        QTest::newRow("damaged header") << 44100 << 2 << 52204777 << "Unknown";
        // With no sample rate or channels to compute a limit from, so large a rate must still be
        // refused.
        QTest::newRow("damaged, channels unknown") << 0 << 0 << 52204777 << "Unknown";
        // Rounding alone would show 999 as 1 kbps.
        QTest::newRow("below any codec") << 8000 << 1 << 999 << "Unknown";
    }
    void audioBitRateReadsInKbpsWhenSoundCanHaveIt()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, bitRate);
        QFETCH(QString, shown);
        MEDIA_PARA source =
            Para(VIDEO_INDEX_H264, 45, 352, 288, 25.0f, AUDIO_INDEX_AAC, sampleRate, bitRate);
        source.nChannels = channels;
        QCOMPARE(SourceValueTexts(source, Names()).at(6), shown);
        // The video rate sits at position 1 and must stay readable whatever the audio fields hold.
        QCOMPARE(SourceValueTexts(source, Names()).at(1), QStringLiteral("45 kbps"));
    }

    void missingValuesAndNamesAreUnknown()
    {
        // A width without a height gives no size, and a negative bit rate counts as missing like
        // zero.
        const MEDIA_PARA source = Para(-1, 0, 704, 0, 0.0f, -1, 0, -5);
        QCOMPARE(SourceValueTexts(source, Names()),
                 (QStringList{"Unknown", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown",
                              "Unknown"}));
    }

    void noAudioShowsNone()
    {
        // The sample and bit rates are set on purpose: without audio they must still read "None",
        // not their numbers.
        const MEDIA_PARA source =
            Para(VIDEO_INDEX_H264, 512, 352, 288, 0.5f, AUDIO_INDEX_NONE, 8000, 16000);
        const QStringList texts = TargetValueTexts(source, source, Names());
        QCOMPARE(texts.mid(3), (QStringList{"0.5000", "None", "None", "None"}));
        QCOMPARE(SourceValueTexts(source, Names()).mid(4), (QStringList{"None", "None", "None"}));
    }

    // A rate of 0.5 keeps four decimals, while those from 1.0 up show one, so 29.97 rounds to
    // 30.0.
    void frameRateText()
    {
        QCOMPARE(FrameRateText(0.5f), QStringLiteral("0.5000"));
        QCOMPARE(FrameRateText(25.0f), QStringLiteral("25.0"));
        QCOMPARE(FrameRateText(29.97f), QStringLiteral("30.0"));
        QCOMPARE(FrameRateText(1.0f), QStringLiteral("1.0"));
    }
};

// Runs on a QCoreApplication, so no display is needed, but no test here may create a widget.
QTEST_GUILESS_MAIN(QuintarMainTest)
#include "QuintarMainTest.moc"
