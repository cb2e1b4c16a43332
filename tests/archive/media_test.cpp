// Pictures and sounds from the archive: what an image control holds afterwards and what the sound
// device was asked to do.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/RESDATFILE.h"
#include "tests/archive/ArchiveTestSupport.h"
#include "tests/common/TestJpeg.h"
#include "tests/common/TestWave.h"
#include "toolkit/Exception.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/Pictures.h"
#include "toolkit/Sound.h"
#include "toolkit/Testing.h"

namespace {

using tvxtest::TempDir;
using Event = HeadlessSoundDevice::Event;

// Appends v low byte first, the order BMP headers use: 24 becomes the bytes 0x18 0x00.
void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// A 2 x 2 bitmap, 24 bits per pixel, bottom-up: rows of 6 bytes padded to 8.
std::string Bmp2x2() {
    // The headers take 14 + 40 bytes and the pixels 2 rows of 8, so the string ends up 70 bytes
    // long. The size and offset fields below are written as those sums and have to change together
    // with the pixel data.
    std::string s = "BM";
    AppendInt32(s, 14 + 40 + 16);
    AppendInt32(s, 0);
    AppendInt32(s, 14 + 40);
    AppendInt32(s, 40);
    // Width, then height. A positive height means the bottom row is stored first.
    AppendInt32(s, 2);
    AppendInt32(s, 2);
    Put16(s, 1);
    Put16(s, 24);
    AppendInt32(s, 0);  // BI_RGB
    AppendInt32(s, 16);
    AppendInt32(s, 2835);
    AppendInt32(s, 2835);
    AppendInt32(s, 0);
    AppendInt32(s, 0);
    // Bottom row blue, red; top row green, white (samples in B, G, R order).
    s += std::string(
        "\xFF\x00\x00"
        "\x00\x00\xFF"
        "\x00\x00",
        8);
    // The explicit length 8 is needed because the literal holds NUL bytes. Built from the bare
    // pointer, this row would end at its first byte and add nothing.
    s += std::string(
        "\x00\xFF\x00"
        "\xFF\xFF\xFF"
        "\x00\x00",
        8);
    return s;
}

std::string AsString(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// A mono 8-bit PCM wave at 8000 Hz of `samples` samples, each sample `value`.
std::string Wave(int samples, uint8_t value = 128) {
    // With one channel of 8 bits a sample is one byte, so the vector's length is the sample count.
    // 128 is the midpoint of unsigned 8-bit samples, that is silence.
    return AsString(tvxtest::PcmWave(1, 1, 8000, 8, std::vector<uint8_t>(static_cast<size_t>(samples), value)));
}

// GoogleTest builds a new fixture for each test, so the image starts without a picture and the
// device's event list starts empty. Members are destroyed in reverse order: the image and the
// archive go before the temporary folder and the headless application.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        jpeg_ = AsString(tvxtest::SolidJpeg(16, 8, 200, 200, 200));
        // Entry names are stored in lower case here; several tests ask for them in other casing to
        // show that the lookup ignores case. The garbage entries exist in the directory, so they
        // fail in decoding or playing, not in the lookup.
        archive_ = tvxtest::OpenArchive(dir_, {
                                                  {"pic\\kot.jpg", jpeg_},
                                                  {"pic\\garbage.jpg", "this is no picture"},
                                                  {"std\\kwadrat.bmp", Bmp2x2()},
                                                  {"std\\garbage.bmp", "BM but nothing more"},
                                                  {"wav\\long.wav", kLong},
                                                  {"wav\\short.wav", kShort},
                                                  {"wav\\garbage.wav", "RIFF????WAVEnothing"},
                                              });
        image_ = std::make_unique<TImage>(nullptr);
    }

    // A picture for the image to hold before a load, to see whether the load replaced it.
    TGraphic* GivePreviousPicture() {
        // 3 x 3 matches neither the 16 x 8 JPEG nor the 2 x 2 bitmap, so the width alone tells
        // which picture is held. The picture owns the graphic: once a load has replaced it, the
        // returned pointer may be compared but not dereferenced.
        image_->Picture()->SetGraphic(std::make_unique<TBitmap>(3, 3));
        return image_->Picture()->Graphic();
    }

    // An archive whose entry reaches past the end of the file: its data are the first `have` bytes
    // of `bytes`, its size is that of all of them.
    std::unique_ptr<RESDATFILE> CutArchive(const std::string& name, const std::string& bytes, size_t have) {
        // The offset is 0 for now, because the size of the directory can be computed only from the
        // finished records. The next line points the entry at the first byte behind the directory.
        std::vector<RawRecord> records = {{name, 0, static_cast<int32_t>(bytes.size()), 255}};
        records[0].offset = static_cast<int32_t>(RawDirectorySize(records));
        return std::make_unique<RESDATFILE>(
            dir_.Write("cut.dat", RawArchiveBytes(1, records, std::string_view(bytes).substr(0, have))));
    }

    const std::string kLong = Wave(16000);  // two seconds
    // 800 samples are a tenth of a second. The value 100 instead of 128 also makes the bytes
    // differ from those of kLong, so a mix-up of the two sounds shows in a comparison.
    const std::string kShort = Wave(800, 100);
    // Supplies the recording sound device the sound tests inspect.
    HeadlessApp app_;
    TempDir dir_{"tvx_media"};
    std::string jpeg_;
    std::unique_ptr<RESDATFILE> archive_;
    std::unique_ptr<TImage> image_;
};

// ---- Pictures ----

TEST_F(MediaTest, LoadJpegDecodesTheEntryIntoTheImage) {
    GivePreviousPicture();
    EXPECT_EQ(archive_->LoadJpeg("PIC\\Kot.JPG", image_.get(), false), 1);
    auto* jpeg = dynamic_cast<TJPEGImage*>(image_->Picture()->Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 16);
    EXPECT_EQ(jpeg->Height(), 8);
}

TEST_F(MediaTest, MissingPicturesAnswerMinusOneAndLeaveTheImageAlone) {
    const TGraphic* previous = GivePreviousPicture();
    // -1 stands for "not found", in the archive (last argument false) as well as for a loose file
    // (true). The unchanged pointer below shows that the lookup comes before the old picture is
    // released.
    EXPECT_EQ(archive_->LoadJpeg("pic\\pies.jpg", image_.get(), false), -1);
    EXPECT_EQ(archive_->LoadBitmap("std\\pies.bmp", image_.get(), false), -1);
    EXPECT_EQ(archive_->LoadJpeg(dir_.Path() + "/pies.jpg", image_.get(), true), -1);
    EXPECT_EQ(archive_->LoadBitmap(dir_.Path() + "/pies.bmp", image_.get(), true), -1);
    EXPECT_EQ(image_->Picture()->Graphic(), previous);
    EXPECT_EQ(image_->Picture()->Width(), 3);
}

TEST_F(MediaTest, AJpegEntryThatIsNoJpegRaisesTheDecodersError) {
    GivePreviousPicture();
    EXPECT_THROW(archive_->LoadJpeg("pic\\garbage.jpg", image_.get(), false), EJPEG);
    // The previous picture has been released for the new, empty JPEG graphic.
    EXPECT_NE(dynamic_cast<TJPEGImage*>(image_->Picture()->Graphic()), nullptr);
    // Callers that catch EJPEG are left with an image whose graphic exists but is empty.
    EXPECT_TRUE(image_->Picture()->Graphic()->Empty());
}

TEST_F(MediaTest, LoadBitmapDecodesTheEntryIntoTheImage) {
    EXPECT_EQ(archive_->LoadBitmap("std\\KWADRAT.bmp", image_.get(), false), 1);
    auto* bitmap = dynamic_cast<TBitmap*>(image_->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 2);
    ASSERT_EQ(bitmap->Height(), 2);
    // Pixel (0, 0) is the green of the stored second row, and (1, 1) the red of the first. This
    // checks both the bottom-up order, without which (0, 0) would be blue, and the B, G, R order,
    // without which red would read 0x0000FF. The mask drops the top byte, which is no colour
    // sample.
    EXPECT_EQ(bitmap->Image().Pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(bitmap->Image().Pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(MediaTest, ABitmapEntryThatIsNoBitmapAnswersZeroAndLeavesAnEmptyBitmap) {
    GivePreviousPicture();
    // Unlike a broken JPEG entry, a broken bitmap entry is reported by the answer 0 and not by an
    // exception. The entry begins with the right "BM" signature, so checking that alone would not
    // be enough to refuse it.
    EXPECT_EQ(archive_->LoadBitmap("std\\garbage.bmp", image_.get(), false), 0);
    auto* bitmap = dynamic_cast<TBitmap*>(image_->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->Empty());
}

TEST_F(MediaTest, APictureEntryReachingPastTheEndOfTheFileIsRefused) {
    // Every byte but the last: the decoder is never given a buffer the file did not fill.
    auto jpegArchive = CutArchive("pic\\kot.jpg", jpeg_, jpeg_.size() - 1);
    EXPECT_THROW(jpegArchive->LoadJpeg("pic\\kot.jpg", image_.get(), false), EJPEG);

    const std::string bmp = Bmp2x2();
    // 66 of the 70 bytes are there: both headers and the bottom row are whole, and the top row has
    // 4 of its 8 bytes.
    auto bmpArchive = CutArchive("std\\kwadrat.bmp", bmp, bmp.size() - 4);
    EXPECT_EQ(bmpArchive->LoadBitmap("std\\kwadrat.bmp", image_.get(), false), 0);
    EXPECT_TRUE(image_->Picture()->Graphic()->Empty());
}

TEST_F(MediaTest, LooseFilesAreLoadedByTheirExtension) {
    const std::string jpegPath = dir_.Write("kot.jpg", jpeg_);
    const std::string bmpPath = dir_.Write("kwadrat.bmp", Bmp2x2());
    EXPECT_EQ(archive_->LoadJpeg(jpegPath, image_.get(), true), 1);
    EXPECT_NE(dynamic_cast<TJPEGImage*>(image_->Picture()->Graphic()), nullptr);
    EXPECT_EQ(image_->Picture()->Width(), 16);
    // The same image now changes from a JPEG graphic to a bitmap, so the width has to go from 16
    // to 2.
    EXPECT_EQ(archive_->LoadBitmap(bmpPath, image_.get(), true), 1);
    EXPECT_NE(dynamic_cast<TBitmap*>(image_->Picture()->Graphic()), nullptr);
    EXPECT_EQ(image_->Picture()->Width(), 2);

    const std::string broken = dir_.Write("broken.bmp", "nothing");
    // A loose broken bitmap raises an exception, whereas a broken bitmap entry of the archive
    // answers 0. Callers that pass true have to be ready for both -1 and a throw.
    EXPECT_THROW(archive_->LoadBitmap(broken, image_.get(), true), EInvalidGraphic);
}

// ---- Sounds ----

TEST_F(MediaTest, PlaySoundPlaysTheEntrysBytes) {
    EXPECT_NE(archive_->PlaySound("WAV\\Short.wav", kSoundSync, false), 0);
    // The count is asserted, not just expected, because the next line indexes the list. A failed
    // lookup answers -1, which is not 0 either, so it is the recorded event that proves the play.
    ASSERT_EQ(app_.Sound().Events().size(), 1u);
    const Event& played = app_.Sound().Events()[0];
    EXPECT_EQ(played.kind, Event::Played);
    EXPECT_FALSE(played.async);
    EXPECT_EQ(AsString(played.bytes), kShort);
    // A synchronous play has finished by the time the call returns.
    EXPECT_FALSE(app_.Sound().IsPlaying());
}

TEST_F(MediaTest, PlaySoundOfAMissingNameDoesNotStopThePlayingSound) {
    ASSERT_NE(archive_->PlaySound("wav\\long.wav", kSoundAsync, false), 0);
    EXPECT_EQ(archive_->PlaySound("wav\\pies.wav", kSoundSync, false), -1);
    EXPECT_EQ(archive_->PlaySound("", kSoundSync, false), -1);
    EXPECT_TRUE(app_.Sound().IsPlaying());
    // Still just the first play: a Stopped event would have made it two. The name is therefore
    // looked up before the running sound is stopped.
    ASSERT_EQ(app_.Sound().Events().size(), 1u);
}

TEST_F(MediaTest, PlaySoundFirstStopsAnAsynchronousSound) {
    ASSERT_NE(archive_->PlaySound("wav\\long.wav", kSoundAsync, false), 0);
    ASSERT_TRUE(app_.Sound().IsPlaying());
    EXPECT_NE(archive_->PlaySound("wav\\short.wav", kSoundSync, false), 0);

    const std::vector<Event>& events = app_.Sound().Events();
    // The expected order is long sound played, long sound stopped, short sound played.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, Event::Stopped);
    EXPECT_TRUE(events[1].async);
    EXPECT_EQ(events[2].kind, Event::Played);
    // The shared buffer shrank to the second sound: nothing of the first one is played with it.
    EXPECT_EQ(AsString(events[2].bytes), kShort);
}

TEST_F(MediaTest, ASoundTheDeviceRejectsAnswersZero) {
    // 0 means the entry was found but could not be played, as opposed to -1 for an unknown name.
    // Here the device did receive the bytes and recorded the rejection.
    EXPECT_EQ(archive_->PlaySound("wav\\garbage.wav", kSoundSync, false), 0);
    ASSERT_EQ(app_.Sound().Events().size(), 1u);
    EXPECT_EQ(app_.Sound().Events()[0].kind, Event::Rejected);
}

TEST_F(MediaTest, ASoundEntryReachingPastTheEndOfTheFileIsNotPlayed) {
    ASSERT_NE(archive_->PlaySound("wav\\long.wav", kSoundAsync, false), 0);
    auto cut = CutArchive("wav\\cut.wav", kShort, kShort.size() / 2);
    // The cut entry belongs to a second archive object, yet playing it stops the sound started
    // through the first, since both use the same device.
    EXPECT_EQ(cut->PlaySound("wav\\cut.wav", kSoundSync, false), 0);
    // Like every play it stopped the sound before; nothing else reached the device.
    const std::vector<Event>& events = app_.Sound().Events();
    // Played and Stopped. A third event, Rejected, would mean that the incomplete bytes had been
    // handed to the device.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, Event::Stopped);
    EXPECT_FALSE(app_.Sound().IsPlaying());
}

TEST_F(MediaTest, LooseSoundFiles) {
    const std::string path = dir_.Write("short.wav", kShort);
    EXPECT_NE(archive_->PlaySound(path, kSoundSync, true), 0);
    ASSERT_EQ(app_.Sound().Events().size(), 1u);
    EXPECT_EQ(AsString(app_.Sound().Events()[0].bytes), kShort);
    EXPECT_EQ(archive_->PlaySound(dir_.Path() + "/none.wav", kSoundSync, true), -1);
    // A loose file that is no wave answers -1 like an absent one, whereas a bad wave in the
    // archive answers 0.
    EXPECT_EQ(archive_->PlaySound(dir_.Write("bad.wav", "no wave"), kSoundSync, true), -1);
}

TEST_F(MediaTest, AMissingArchiveHasNothingToShowOrPlay) {
    // Constructing the reader on an absent file does not throw; each request then gets the same -1
    // as an unknown name.
    RESDATFILE none(dir_.Path() + "/absent.dat");
    EXPECT_EQ(none.LoadJpeg("pic\\kot.jpg", image_.get(), false), -1);
    EXPECT_EQ(none.LoadBitmap("std\\kwadrat.bmp", image_.get(), false), -1);
    EXPECT_EQ(none.PlaySound("wav\\short.wav", kSoundSync, false), -1);
    EXPECT_TRUE(app_.Sound().Events().empty());
}

}  // namespace
