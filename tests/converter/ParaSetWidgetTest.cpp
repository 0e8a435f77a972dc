// The target parameter panel: its lists per format, codec and sample rate, the recommended rows,
// the narrowing of later lists, positioning from a stored block, the input checks with their
// messages and the copy-from list.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "LanguageTables.h"
#include "ModalAnswer.h"
#include "ParaSetWidget.h"

// Lets the data tables carry whole MEDIA_PARA blocks through QVariant. The macro has to stand
// outside any namespace and before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(MEDIA_PARA)

namespace {

// Finds an input through the caption beside it: the first label whose text equals the current
// language's text of `key` gives its buddy. The result is null when no label matches or the match
// has no buddy, so the lookup depends on the panel and this helper using the same language.
QWidget* Buddy(QWidget* panel, const char* key)
{
    const QString text = GetLanguageText(key);
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label->buddy();
    }
    return nullptr;
}

// Null when the buddy is not a combo box. The tests use the result without a check, so `key` has
// to name a caption that leads to a list.
QComboBox* List(QWidget* panel, const char* key)
{
    return qobject_cast<QComboBox*>(Buddy(panel, key));
}

// The frame rate caption leads to the list, so the edit for a custom rate is reached through its
// unit label instead. That label is matched by the literal "fps", not through the language tables.
QLineEdit* FrameRateEdit(QWidget* panel)
{
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label->text() == "fps")
            return qobject_cast<QLineEdit*>(label->buddy());
    }
    return nullptr;
}

QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Selects by exact text, as a user would, and lets the panel react to the index change. Choosing
// the item that is already current emits no change signal. A missing text fails the test, but
// QVERIFY2 returns from this helper only, so the calling test function continues.
void Choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
}

// Fields without a parameter here, nChannels among them, keep the value given by the empty
// initialiser, so expected blocks can be compared with what the panel hands out.
MEDIA_PARA Para(int format, int video, int rate, int width, int height, int audio, int sample,
                int audioRate, float fps)
{
    MEDIA_PARA p{};
    p.nFormat = format;
    p.nVideoType = video;
    p.nVideoBitRate = rate;
    p.nWidth = width;
    p.nHeight = height;
    p.nAudioType = audio;
    p.nSampleRate = sample;
    p.nAudioBitRate = audioRate;
    p.fFrameRate = fps;
    return p;
}

// A source with sound, 1280x720. The tests measure target sizes against it and copy it to make a
// silent or a larger source.
const MEDIA_PARA kSource720 =
    Para(0, VIDEO_INDEX_H264, 0, 1280, 720, AUDIO_INDEX_G711A, 8000, 0, 0);

}  // namespace

// Drives the real panel through its visible controls and checks the block it hands out. Each test
// reads the lists through List() and Items(), changes them through Choose() and fetches the result
// through Target().
class ParaSetWidgetTest : public QObject {
    Q_OBJECT

private:
    // Built by init() and destroyed by cleanup() around each test function and each data row, so
    // choices made in one row cannot reach the next.
    std::unique_ptr<ParaSetWidget> m_panel;

    // A refusal is only logged, because QVERIFY contains a plain return and cannot stand in a
    // function that returns a value. The comparisons that follow then work on whatever the block
    // holds.
    MEDIA_PARA Target()
    {
        MEDIA_PARA p{};
        if (!m_panel->GetTargetPara(&p))
            qWarning("GetTargetPara refused");
        return p;
    }

private slots:
    // Runs once, before the first init(). The language has to be set before a panel is built,
    // since Buddy() and the button searches compare captions with the English texts.
    void initTestCase()
    {
        LoadAllLanguageTables();
        SetCurrentLanguage(LANGUAGE_ENGLISH);
    }

    // When InitDialog() fails, Qt Test does not run the test function for that row, so the tests
    // can take a filled panel for granted.
    void init()
    {
        m_panel = std::make_unique<ParaSetWidget>();
        QVERIFY(m_panel->InitDialog());
    }

    void cleanup() { m_panel.reset(); }

    void freshPanelStartsOnPsWithItsRow()
    {
        QWidget* p = m_panel.get();
        QCOMPARE(List(p, "FMT_TargetFormat")->currentText(), QString("MPEG2-PS"));
        QCOMPARE(List(p, "FMT_VideoCode")->currentText(), QString("H264"));
        QCOMPARE(List(p, "FMT_Resolution")->currentText(), QString("Default"));
        QCOMPARE(List(p, "FMT_CodeRate")->currentText(), QString("Default"));
        QCOMPARE(List(p, "FMT_FrameRate")->currentText(), QString("Default"));
        // The edit stays hidden while the list is not on Custom, yet it already holds "0".
        QVERIFY(FrameRateEdit(p)->isHidden());
        QCOMPARE(FrameRateEdit(p)->text(), QString("0"));
        QCOMPARE(List(p, "FMT_AudioCode")->currentText(), QString("G711A"));
        QCOMPARE(List(p, "FMT_SampleRate")->currentText(), QString("8000"));
        QCOMPARE(List(p, "FMT_BitRate")->currentText(), QString("64000"));
        const MEDIA_PARA t = Target();
        // "Default" for size, video bit rate and frame rate is handed out as 0, while the audio
        // side carries real values: G711A, 8000, 64000.
        const MEDIA_PARA expected =
            Para(0, VIDEO_INDEX_H264, 0, 0, 0, AUDIO_INDEX_G711A, 8000, 64000, 0);
        // Compares the raw bytes, so fields that Para() does not take have to match too, and so
        // does any padding. fromRawData() makes no copy; both blocks have to outlive the
        // comparison.
        QCOMPARE(QByteArray::fromRawData(reinterpret_cast<const char*>(&t), sizeof t),
                 QByteArray::fromRawData(reinterpret_cast<const char*>(&expected), sizeof t));
    }

    // A row holds a format, its video and audio lists in display order, and the audio codec and
    // bit rate that are preselected when the format is chosen.
    void formatsOfferTheirCodecs_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("video");
        QTest::addColumn<QStringList>("audio");
        QTest::addColumn<QString>("recommendedAudio");
        QTest::addColumn<int>("recommendedBitRate");
        // The order matters: string lists are compared position by position, and the test takes
        // the first audio item as the one a new video codec selects.
        const QStringList full = {"MPEGA", "AAC", "G711A", "G711U", "G722", "G726", "PCM", "NONE"};
        const QStringList hm = {"H264", "MJPEG"};
        QTest::newRow("ps") << "MPEG2-PS" << hm << full << "G711A" << 64000;
        QTest::newRow("ts") << "MPEG2-TS" << hm << full << "G711A" << 64000;
        QTest::newRow("tov") << "TOV" << hm << QStringList{"G711A", "G711U", "G722", "NONE"}
                             << "G711A" << 64000;
        const QStringList mp4Audio = {"AAC", "G711A", "G711U", "NONE"};
        QTest::newRow("mp4") << "MP4" << QStringList{"H264"} << mp4Audio << "AAC" << 16000;
        QTest::newRow("3gp") << "3GPP" << QStringList{"H264"} << mp4Audio << "AAC" << 16000;
        QTest::newRow("mov") << "MOV" << QStringList{"H264"} << mp4Audio << "AAC" << 16000;
        QTest::newRow("avi") << "AVI" << hm << mp4Audio << "AAC" << 16000;
        QTest::newRow("flv") << "FLV" << QStringList{"H264"} << QStringList{"AAC", "NONE"} << "AAC"
                             << 16000;
    }

    void formatsOfferTheirCodecs()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, video);
        QFETCH(QStringList, audio);
        QFETCH(QString, recommendedAudio);
        QFETCH(int, recommendedBitRate);
        QWidget* p = m_panel.get();
        // Eight formats, one for each data row. A format added to the panel changes this count and
        // needs a row of its own.
        QCOMPARE(Items(List(p, "FMT_TargetFormat")).size(), 8);
        Choose(List(p, "FMT_TargetFormat"), format);
        QCOMPARE(Items(List(p, "FMT_VideoCode")), video);
        QCOMPARE(Items(List(p, "FMT_AudioCode")), audio);
        QCOMPARE(List(p, "FMT_AudioCode")->currentText(), recommendedAudio);
        const MEDIA_PARA t = Target();
        // The format number handed out is the list index, which sourceWithoutAudioOffersNoneOnly()
        // relies on when it selects formats by number.
        QCOMPARE(t.nFormat, List(p, "FMT_TargetFormat")->currentIndex());
        QCOMPARE(t.nVideoType, int(VIDEO_INDEX_H264));
        QCOMPARE(t.nSampleRate, 8000);
        // The recommendation goes with the codec: G711A comes with 64000 and AAC with 16000, both
        // at 8000 samples.
        QCOMPARE(t.nAudioBitRate, recommendedBitRate);
        // The audio side is the same for every video choice of a format; a new video codec
        // starts it on its first item.
        if (video.size() > 1) {
            // For MPEG2-PS this moves the audio list from the recommended G711A, its third item,
            // to MPEGA, its first. Formats with a single video codec have nothing to switch to and
            // skip the step.
            Choose(List(p, "FMT_VideoCode"), video.last());
            QCOMPARE(Items(List(p, "FMT_AudioCode")), audio);
            QCOMPARE(List(p, "FMT_AudioCode")->currentText(), audio.first());
        }
    }

    // The bit rates listed are those for the first sample rate of the codec, because that rate is
    // current right after the codec is chosen.
    void audioCodecsOpenTheirRates_data()
    {
        QTest::addColumn<QString>("audio");
        QTest::addColumn<QStringList>("samples");
        QTest::addColumn<QStringList>("bitRates");
        QTest::addColumn<bool>("bitRateEnabled");
        // The 16000 bit rate belongs to the 16000 sample rate; sampleRateNarrowsTheBitRate() shows
        // it disappearing at 44100.
        QTest::newRow("mpega") << "MPEGA" << QStringList{"16000", "32000", "44100", "48000"}
                               << QStringList{"16000", "32000", "64000", "128000"} << true;
        QTest::newRow("aac") << "AAC" << QStringList{"8000", "16000", "32000", "44100", "48000"}
                             << QStringList{"16000", "32000"} << true;
        QTest::newRow("g711u") << "G711U" << QStringList{"8000"} << QStringList{"64000"} << true;
        QTest::newRow("g722") << "G722" << QStringList{"16000"} << QStringList{"16000"} << true;
        QTest::newRow("g726") << "G726" << QStringList{"8000"} << QStringList{"16000"} << true;
        // PCM has sample rates but no bit rate, so its second list is empty, disabled and handed
        // out as 0. NONE empties both lists.
        QTest::newRow("pcm") << "PCM" << QStringList{"8000", "16000", "32000", "44100", "48000"}
                             << QStringList{} << false;
        QTest::newRow("none") << "NONE" << QStringList{} << QStringList{} << false;
    }

    void audioCodecsOpenTheirRates()
    {
        QFETCH(QString, audio);
        QFETCH(QStringList, samples);
        QFETCH(QStringList, bitRates);
        QFETCH(bool, bitRateEnabled);
        QWidget* p = m_panel.get();
        // The panel is still on MPEG2-PS, whose audio list contains the codecs of all the rows.
        Choose(List(p, "FMT_AudioCode"), audio);
        QCOMPARE(Items(List(p, "FMT_SampleRate")), samples);
        QCOMPARE(List(p, "FMT_SampleRate")->isEnabled(), !samples.isEmpty());
        QCOMPARE(Items(List(p, "FMT_BitRate")), bitRates);
        QCOMPARE(List(p, "FMT_BitRate")->isEnabled(), bitRateEnabled);
        QCOMPARE(List(p, "FMT_Track")->isEnabled(), audio != "NONE");
        const MEDIA_PARA t = Target();
        // A new codec puts both lists on their first item. For AAC that gives 8000 and 16000; for
        // NONE both values are 0.
        QCOMPARE(t.nSampleRate, samples.isEmpty() ? 0 : samples.first().toInt());
        QCOMPARE(t.nAudioBitRate, bitRates.isEmpty() ? 0 : bitRates.first().toInt());
        // The track list is not touched here, and its starting choice is handed out as 0.
        QCOMPARE(t.nChannels, 0);
    }

    void sampleRateNarrowsTheBitRate()
    {
        QWidget* p = m_panel.get();
        Choose(List(p, "FMT_AudioCode"), "MPEGA");
        Choose(List(p, "FMT_BitRate"), "128000");
        // Going from 16000 to 44100 rebuilds the bit rate list without its 16000 entry. The
        // earlier choice of 128000 is still on offer but is not kept: the list falls back to its
        // first item, 32000.
        Choose(List(p, "FMT_SampleRate"), "44100");
        QCOMPARE(Items(List(p, "FMT_BitRate")), (QStringList{"32000", "64000", "128000"}));
        QCOMPARE(Target().nAudioBitRate, 32000);
        Choose(List(p, "FMT_BitRate"), "128000");
        // The dependency runs one way: choosing a bit rate leaves the sample rate at 44100.
        QCOMPARE(Target().nSampleRate, 44100);
        QCOMPARE(Target().nAudioBitRate, 128000);
        // A new video codec starts the audio side over.
        Choose(List(p, "FMT_VideoCode"), "MJPEG");
        // MPEGA is the first audio item of MPEG2-PS, so the name alone does not show a restart.
        // The rates do: 44100 and 128000 are both back at 16000.
        QCOMPARE(List(p, "FMT_AudioCode")->currentText(), QString("MPEGA"));
        QCOMPARE(Target().nSampleRate, 16000);
        QCOMPARE(Target().nAudioBitRate, 16000);
    }

    void restoreAndFormatChangeDiscardChoices()
    {
        QWidget* p = m_panel.get();
        // The first pass resets through the restore button, the second through a change to MP4.
        // Both start from MPEG2-PS, since the restore leaves the format there.
        for (bool viaFormat : {false, true}) {
            Choose(List(p, "FMT_Resolution"), "1280x720");
            Choose(List(p, "FMT_CodeRate"), "2048");
            Choose(List(p, "FMT_FrameRate"), "15");
            Choose(List(p, "FMT_AudioCode"), "AAC");
            MEDIA_PARA t = Target();
            QCOMPARE(t.nWidth, 1280);
            QCOMPARE(t.nVideoBitRate, 2048);
            QCOMPARE(t.fFrameRate, 15.0f);
            if (viaFormat)
                Choose(List(p, "FMT_TargetFormat"), "MP4");
            else {
                // The button has no caption label, so it is found by its own text in the current
                // language.
                for (QPushButton* b : p->findChildren<QPushButton*>()) {
                    if (b->text() == GetLanguageText("FMT_ParaRestore"))
                        b->click();
                }
            }
            t = Target();
            // Index 0 is "Default", which goes out as zero width, bit rate and frame rate.
            QCOMPARE(List(p, "FMT_Resolution")->currentIndex(), 0);
            QCOMPARE(t.nWidth, 0);
            QCOMPARE(t.nVideoBitRate, 0);
            QCOMPARE(t.fFrameRate, 0.0f);
            // Each path ends on the recommendation of the format then shown: G711A for MPEG2-PS,
            // AAC for MP4.
            QCOMPARE(t.nAudioType, viaFormat ? int(AUDIO_INDEX_AAC) : int(AUDIO_INDEX_G711A));
        }
        // The panel is on MP4 after the second pass. RefreshControls() takes it back to the state
        // of a fresh one, format included.
        m_panel->RefreshControls();
        QCOMPARE(List(p, "FMT_TargetFormat")->currentText(), QString("MPEG2-PS"));
        QCOMPARE(Target().nAudioType, int(AUDIO_INDEX_G711A));
    }

    void sourceWithoutAudioOffersNoneOnly()
    {
        QWidget* p = m_panel.get();
        MEDIA_PARA silent = kSource720;
        silent.nAudioType = AUDIO_INDEX_NONE;
        const MEDIA_PARA empty{};
        // The source block comes first and the stored block second. RefreshControls() follows, and
        // the audio lists are expected to reflect the source after both calls.
        m_panel->SetMediaPara(&silent, &empty);
        m_panel->RefreshControls();
        for (int format = 0; format < PANEL_FORMAT_COUNT; ++format) {
            // For format 0 the index is already current, so no change is signalled and the check
            // sees what RefreshControls() built. The later formats test the rebuild after a
            // change.
            List(p, "FMT_TargetFormat")->setCurrentIndex(format);
            QCOMPARE(Items(List(p, "FMT_AudioCode")), QStringList{"NONE"});
            const MEDIA_PARA t = Target();
            QCOMPARE(t.nAudioType, int(AUDIO_INDEX_NONE));
            QCOMPARE(t.nSampleRate, 0);
            QCOMPARE(t.nAudioBitRate, 0);
        }
        // A later batch whose source has sound gets the full audio side back.
        m_panel->SetMediaPara(&kSource720, &empty);
        m_panel->RefreshControls();
        // RefreshControls() has left the last format of the loop for MPEG2-PS, whose audio list
        // has eight entries with NONE.
        QCOMPARE(Items(List(p, "FMT_AudioCode")).size(), 8);
        QCOMPARE(Target().nAudioType, int(AUDIO_INDEX_G711A));
    }

    // `shown` lists the expected texts in the order of `keys` in the test. `handedOut` differs
    // from `stored` where the panel has no matching item and falls back.
    void editModePositionsFromTheStoredBlock_data()
    {
        QTest::addColumn<MEDIA_PARA>("stored");
        QTest::addColumn<QStringList>(
            "shown");  // format video resolution rate fps audio sample bits
        QTest::addColumn<MEDIA_PARA>("handedOut");
        const MEDIA_PARA avi =
            Para(FORMAT_AVI, VIDEO_INDEX_MJPEG, 2048, 1280, 720, AUDIO_INDEX_AAC, 16000, 64000, 15);
        QTest::newRow("avi keeps its audio bit rate")
            << avi << QStringList{"AVI", "MJPEG", "1280x720", "2048", "15", "AAC", "16000", "64000"}
            << avi;
        // 1000x600 and 12.5 are not list items and appear as Custom, so their values survive. The
        // video bit rate 3000 has no custom entry: it shows Default and goes out as 0.
        // AUDIO_INDEX_MP2 is displayed as MPEGA.
        const MEDIA_PARA odd = Para(FORMAT_TS, VIDEO_INDEX_H264, 3000, 1000, 600, AUDIO_INDEX_MP2,
                                    44100, 128000, 12.5f);
        MEDIA_PARA oddOut = odd;
        oddOut.nVideoBitRate = 0;
        QTest::newRow("custom size, custom rate, unknown bit rate")
            << odd << QStringList{"MPEG2-TS", "H264",  "Custom", "Default",
                                  "Custom",   "MPEGA", "44100",  "128000"}
            << oddOut;
        MEDIA_PARA stale = avi;
        stale.nAudioBitRate = 96000;  // not offered any more: the first item stands
        // With AAC at 16000 the list starts at 16000, so the stored 96000 turns into 16000. The
        // first row shows that 64000 is kept at the same sample rate.
        MEDIA_PARA staleOut = avi;
        staleOut.nAudioBitRate = 16000;
        QTest::newRow("stored audio bit rate no longer offered")
            << stale
            << QStringList{"AVI", "MJPEG", "1280x720", "2048", "15", "AAC", "16000", "16000"}
            << staleOut;
    }

    void editModePositionsFromTheStoredBlock()
    {
        QFETCH(MEDIA_PARA, stored);
        QFETCH(QStringList, shown);
        QFETCH(MEDIA_PARA, handedOut);
        QWidget* p = m_panel.get();
        // The source has to be at least as large as the stored sizes, because CheckPara(3) refuses
        // a target above it. 1920x1080 covers both 1280x720 and 1000x600.
        MEDIA_PARA big = kSource720;
        big.nWidth = 1920;
        big.nHeight = 1080;
        // Sets source and stored block together and positions the lists at once; no
        // RefreshControls() call is needed before they are read.
        m_panel->SetModifyPara(&big, &stored);
        const char* keys[] = {"FMT_TargetFormat", "FMT_VideoCode", "FMT_Resolution", "FMT_CodeRate",
                              "FMT_FrameRate",    "FMT_AudioCode", "FMT_SampleRate", "FMT_BitRate"};
        for (int i = 0; i < shown.size(); ++i)
            QCOMPARE(List(p, keys[i])->currentText(), shown[i]);
        // The list shows just the word Custom, so the stored numbers are checked in the edits.
        if (shown[2] == "Custom") {
            QCOMPARE(qobject_cast<QLineEdit*>(Buddy(p, "FMT_Width"))->text(),
                     QString::number(stored.nWidth));
            QCOMPARE(qobject_cast<QLineEdit*>(Buddy(p, "FMT_Height"))->text(),
                     QString::number(stored.nHeight));
        }
        if (shown[4] == "Custom")
            QCOMPARE(FrameRateEdit(p)->text(), QString("12.5"));
        QVERIFY(m_panel->CheckPara(3));
        const MEDIA_PARA t = Target();
        // Compares field by field, unlike the fresh panel test, so a mismatch names the field that
        // differs.
        QCOMPARE(t.nFormat, handedOut.nFormat);
        QCOMPARE(t.nVideoType, handedOut.nVideoType);
        QCOMPARE(t.nVideoBitRate, handedOut.nVideoBitRate);
        QCOMPARE(t.nWidth, handedOut.nWidth);
        QCOMPARE(t.nHeight, handedOut.nHeight);
        QCOMPARE(t.nAudioType, handedOut.nAudioType);
        QCOMPARE(t.nSampleRate, handedOut.nSampleRate);
        QCOMPARE(t.nAudioBitRate, handedOut.nAudioBitRate);
        QCOMPARE(t.fFrameRate, handedOut.fFrameRate);
    }

    void inputChecksAndTheirMessages_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("frameRate");  // empty item text: Custom with this edit text
        QTest::addColumn<QString>("width");      // "-" for no custom size
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("message");  // key, empty when accepted
        // Frame rate, width and height are all empty, and the frame rate message is the one
        // expected: that check comes before the size check.
        QTest::newRow("empty frame rate first") << "H264"
                                                << ""
                                                << ""
                                                << ""
                                                << "FMT_FramerateEmptyTip";
        QTest::newRow("empty width") << "H264"
                                     << "25"
                                     << ""
                                     << "576"
                                     << "FMT_ResolutionEmptyTip";
        QTest::newRow("empty height") << "H264"
                                      << "25"
                                      << "704"
                                      << ""
                                      << "FMT_ResolutionEmptyTip";
        QTest::newRow("h264 70") << "H264"
                                 << "70"
                                 << "-"
                                 << "-"
                                 << "FMT_FramerateError";
        QTest::newRow("h264 60") << "H264"
                                 << "60"
                                 << "-"
                                 << "-"
                                 << "";
        // With the next row this brackets the lower limit for H264: 0.0625 passes and 0.05 is
        // refused. The 60 and 70 rows do the same for the upper limit.
        QTest::newRow("h264 0.0625") << "H264"
                                     << "0.0625"
                                     << "-"
                                     << "-"
                                     << "";
        QTest::newRow("h264 0.05") << "H264"
                                   << "0.05"
                                   << "-"
                                   << "-"
                                   << "FMT_FramerateError";
        // The lower limit depends on the codec: 0.5 lies within the H264 range but is refused for
        // MJPEG, which accepts 1.
        QTest::newRow("mjpeg 0.5") << "MJPEG"
                                   << "0.5"
                                   << "-"
                                   << "-"
                                   << "FMT_FramerateError";
        QTest::newRow("mjpeg 1") << "MJPEG"
                                 << "1"
                                 << "-"
                                 << "-"
                                 << "";
        // Zero passes although it is below the limit of 1, since it is also the value that Default
        // hands out.
        QTest::newRow("mjpeg 0") << "MJPEG"
                                 << "0"
                                 << "-"
                                 << "-"
                                 << "";
        QTest::newRow("custom size") << "H264"
                                     << "0"
                                     << "704"
                                     << "576"
                                     << "";
    }

    void inputChecksAndTheirMessages()
    {
        QFETCH(QString, video);
        QFETCH(QString, frameRate);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, message);
        QWidget* p = m_panel.get();
        m_panel->SetMediaPara(&kSource720, &kSource720);
        Choose(List(p, "FMT_VideoCode"), video);
        // Custom has to be chosen before the edit is filled, as that choice is what reveals the
        // edit.
        Choose(List(p, "FMT_FrameRate"), "Custom");
        QVERIFY(!FrameRateEdit(p)->isHidden());
        FrameRateEdit(p)->setText(frameRate);
        if (width != "-") {
            Choose(List(p, "FMT_Resolution"), "Custom");
            qobject_cast<QLineEdit*>(Buddy(p, "FMT_Width"))->setText(width);
            qobject_cast<QLineEdit*>(Buddy(p, "FMT_Height"))->setText(height);
        }
        // Has to exist before CheckPara() runs. A message box blocks that call in its own event
        // loop, and the timer in `answer` fires there to read and close the box.
        ModalAnswer answer;
        const bool accepted = m_panel->CheckPara(1);
        QCOMPARE(accepted, message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(answer.Seen().isEmpty());
            QCOMPARE(Target().fFrameRate, frameRate.toFloat());
            if (width != "-")
                QCOMPARE(Target().nWidth, width.toInt());
        } else {
            // SawOnly() needs exactly one box, so the first failed check has to end the checking.
            // The texts seen are printed when this fails.
            QVERIFY2(answer.SawOnly(GetLanguageText(message)), qPrintable(answer.Seen().join('|')));
            MEDIA_PARA out{};
            answer.Clear();
            // The overload with a source applies the input checks as well: it returns false and
            // the output block still reads as zero. `answer` is still polling, so a box raised
            // here is closed too.
            QVERIFY(!m_panel->GetTargetPara(&kSource720, &out));
            QCOMPARE(out.nFormat, 0);
            QCOMPARE(out.nVideoType, 0);
        }
    }

    void resolutionAboveTheSourceIsRefusedOutsideFolderMode()
    {
        QWidget* p = m_panel.get();
        const MEDIA_PARA empty{};
        m_panel->SetMediaPara(&kSource720, &empty);
        Choose(List(p, "FMT_Resolution"), "1920x1080");
        ModalAnswer answer;
        // These modes compare the target with the source, and 1920x1080 exceeds 1280x720. Clearing
        // in each round lets SawOnly() count the boxes of that mode alone.
        for (int mode : {0, 2, 3}) {
            answer.Clear();
            QVERIFY(!m_panel->CheckPara(mode));
            QVERIFY(answer.SawOnly(GetLanguageText("FMT_ResolutionError")));
        }
        answer.Clear();
        // Mode 1 accepts the same oversized choice without a message.
        QVERIFY(m_panel->CheckPara(1));
        // The limit is inclusive: a target equal to the source passes. Default names no size and
        // passes too.
        Choose(List(p, "FMT_Resolution"), "1280x720");
        QVERIFY(m_panel->CheckPara(0));
        Choose(List(p, "FMT_Resolution"), "Default");
        QVERIFY(m_panel->CheckPara(0));
        QVERIFY(answer.Seen().isEmpty());
    }

    // A null pointer in either position returns false without a message, whereas a failed input
    // check raises a box.
    void nullBlocksAreRefused()
    {
        ModalAnswer answer;
        MEDIA_PARA out{};
        QVERIFY(!m_panel->GetTargetPara(nullptr));
        QVERIFY(!m_panel->GetTargetPara(nullptr, &out));
        QVERIFY(!m_panel->GetTargetPara(&out, nullptr));
        QVERIFY(answer.Seen().isEmpty());
    }

    void copyListOffersTheTables()
    {
        QWidget* p = m_panel.get();
        QListWidget* list = p->findChild<QListWidget*>();
        QVERIFY(list != nullptr);
        QPushButton* copy = nullptr;
        for (QPushButton* b : p->findChildren<QPushButton*>()) {
            if (b->text() == GetLanguageText("FMT_Copy"))
                copy = b;
        }
        QVERIFY(copy != nullptr);
        std::vector<ITEM_INFO> files;
        std::vector<STREAM_ITEM_INFO> streams;
        // With both tables empty the call returns false and leaves the copy button disabled; one
        // or more tasks enable it.
        QVERIFY(!m_panel->SetExistingTasks(&files, &streams));
        QVERIFY(!copy->isEnabled());

        ITEM_INFO file{};
        qstrcpy(file.szSrcName, "abcdefghijklmnopqrstuvwxyz0123.ps");  // 33 characters
        file.stDstPara =
            Para(FORMAT_AVI, VIDEO_INDEX_MJPEG, 0, 1000, 600, AUDIO_INDEX_AAC, 16000, 64000, 0);
        // push_back() stores a copy, so `file` can be refilled for the next entry.
        files.push_back(file);
        qstrcpy(file.szSrcName, "exactly-23-chars-123.ps");
        file.stDstPara =
            Para(FORMAT_MP4, VIDEO_INDEX_H264, 0, 0, 0, AUDIO_INDEX_AAC, 8000, 16000, 0);
        files.push_back(file);
        STREAM_ITEM_INFO stream{};
        qstrcpy(stream.szIpAddress, "10.0.0.5");
        stream.nPort = 8000;
        stream.nChannel = 1;
        streams.push_back(stream);
        QVERIFY(m_panel->SetExistingTasks(&files, &streams));
        QVERIFY(copy->isEnabled());
        QCOMPARE(list->count(), 3);
        // The 33 characters are cut to the first 20 plus three dots, 23 in total. A name of
        // exactly 23 characters is shown whole, and the tooltip keeps the full name.
        QCOMPARE(list->item(0)->text(), QString("abcdefghijklmnopqrst..."));
        QCOMPARE(list->item(0)->toolTip(), QString("abcdefghijklmnopqrstuvwxyz0123.ps"));
        QCOMPARE(list->item(1)->text(), QString("exactly-23-chars-123.ps"));
        // Files come first, streams after them, so the stream is item 2. Its tooltip joins
        // address, port and channel number.
        QCOMPARE(list->item(2)->toolTip(), "10.0.0.5:8000 " + GetLanguageText("FMT_Channel") + "1");
        // Three entries make the list 63 high, 21 for each. Four give 84 below, but five give 80
        // instead of 105: from there the height is fixed.
        QCOMPARE(list->size(), QSize(150, 63));
        files.push_back(file);
        QVERIFY(m_panel->SetExistingTasks(&files, &streams));
        QCOMPARE(list->size(), QSize(150, 84));
        files.push_back(file);
        QVERIFY(m_panel->SetExistingTasks(&files, &streams));
        QCOMPARE(list->size(), QSize(150, 80));

        // A press on the panel outside the open list closes it without copying.
        p->resize(460, 420);
        p->show();
        // isVisible() is true only when the parent window is shown too, so the panel has to be on
        // screen before the list is opened and the mouse press is sent.
        QVERIFY(QTest::qWaitForWindowExposed(p, 30000));
        copy->click();
        QVERIFY(list->isVisible());
        // The point is near the lower left corner, inside the 460x420 panel and away from the open
        // list.
        QTest::mouseClick(p, Qt::LeftButton, Qt::NoModifier, QPoint(5, 400));
        QVERIFY(list->isHidden());
        // The format is still the starting one, which shows that closing the list copied nothing.
        QCOMPARE(List(p, "FMT_TargetFormat")->currentText(), QString("MPEG2-PS"));

        // Choosing the first task copies its whole block, custom size included.
        for (int round = 0; round < 2; ++round) {
            // Puts the panel back on MPEG2-PS, so the second round proves a new copy and not the
            // remains of the first.
            m_panel->RefreshControls();
            copy->click();
            list->setCurrentRow(0);
            // The row is made current first, as a real click would do, and the signal is then
            // emitted directly in place of a mouse event.
            emit list->itemClicked(list->item(0));
            QVERIFY(list->isHidden());
            // The selection is cleared after the copy, so the same task can be chosen again in the
            // next round.
            QCOMPARE(list->currentRow(), -1);
            QCOMPARE(List(p, "FMT_TargetFormat")->currentText(), QString("AVI"));
            QCOMPARE(List(p, "FMT_Resolution")->currentText(), QString("Custom"));
            QCOMPARE(qobject_cast<QLineEdit*>(Buddy(p, "FMT_Width"))->text(), QString("1000"));
            // 64000 is the bit rate of the copied task. A plain codec change would have left AAC
            // on its first item, 16000.
            QCOMPARE(List(p, "FMT_BitRate")->currentText(), QString("64000"));
        }
    }
};

QTEST_MAIN(ParaSetWidgetTest)
#include "ParaSetWidgetTest.moc"
