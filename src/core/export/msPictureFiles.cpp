#include "msPictureFiles.h"
#include "model/msUtf8.h"

#include "model/msPaths.h"

#include <QImageReader>
#include <QSysInfo>
#include <QtGlobal>

#include <cstdarg>
#include <mutex>
#include <png.h>
#include <tiffio.h>

namespace aq {

namespace {

// The most a decoded picture may take, in megabytes. Qt keeps one such limit
// for the whole program, so it is set again before each read.
constexpr int AllocationLimitMB = 256;

// ---- the image libraries kept quiet -------------------------------------------------------

// Image reading on this thread is under way: the libraries' messages are
// dropped. Elsewhere they go where they went before.
thread_local int QuietDepth = 0;

QtMessageHandler EarlierQtHandler = nullptr;
TIFFErrorHandler EarlierTiffError = nullptr, EarlierTiffWarning = nullptr;

void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (QuietDepth == 0 && EarlierQtHandler) EarlierQtHandler(type, context, message);
}

void TiffError(const char* module, const char* format, va_list args) {
    if (QuietDepth == 0 && EarlierTiffError) EarlierTiffError(module, format, args);
}

void TiffWarning(const char* module, const char* format, va_list args) {
    if (QuietDepth == 0 && EarlierTiffWarning) EarlierTiffWarning(module, format, args);
}

// Qt's image plugins report through Qt's messages (JPEG) or leave libtiff to
// print (TIFF): both are routed through handlers of ours, once a run, each
// passing on to the one before it while no picture is being read.
class TQuietImageLibraries {
public:
    TQuietImageLibraries() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            EarlierQtHandler = qInstallMessageHandler(QtMessage);
            EarlierTiffError = TIFFSetErrorHandler(TiffError);
            EarlierTiffWarning = TIFFSetWarningHandler(TiffWarning);
        });
        ++QuietDepth;
    }
    ~TQuietImageLibraries() { --QuietDepth; }
    TQuietImageLibraries(const TQuietImageLibraries&) = delete;
    TQuietImageLibraries& operator=(const TQuietImageLibraries&) = delete;
};

// ---- PNG through libpng's own simple interface ---------------------------------------------
// (Qt's reader lets libpng print its errors: libpng's simple interface keeps
// them in the image record instead.)

struct TPngReader {
    png_image Image{};
    TPngReader() { Image.version = PNG_IMAGE_VERSION; }
    ~TPngReader() { png_image_free(&Image); }
    bool Begin(const std::string& path) { return png_image_begin_read_from_file(&Image, path.c_str()) != 0; }
};

QImage ReadPng(const std::string& path) {
    TPngReader png;
    if (!png.Begin(path) || png.Image.width < 1 || png.Image.height < 1) return {};
    if (uint64_t(png.Image.width) * png.Image.height * 4 > uint64_t(AllocationLimitMB) << 20) return {};
    // Format_ARGB32 holds each pixel as one native 32-bit word: B, G, R, A in
    // memory on a little-endian machine, A, R, G, B on a big-endian one.
    png.Image.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.Image.width), int(png.Image.height), QImage::Format_ARGB32);
    if (image.isNull()) return {};
    if (!png_image_finish_read(&png.Image, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr))
        return {};
    return image;
}

} // namespace

bool ReadPictureInfo(const std::string& path, TPictureInfo& info) {
    info = {};
    if (!FileExists(path)) return false;
    const TQuietImageLibraries quiet;
    info.Format = PictureFormat(path);
    if (info.Format == "png") {
        TPngReader png;
        if (!png.Begin(path)) return false;
        info.Width = int32_t(std::min<png_uint_32>(png.Image.width, INT32_MAX));
        info.Height = int32_t(std::min<png_uint_32>(png.Image.height, INT32_MAX));
    } else {
        QImageReader reader(ToQString(path));
        QSize size = reader.size();
        if (!size.isValid()) {
            // A format whose header gives no size is decoded, within a bound.
            QImageReader::setAllocationLimit(AllocationLimitMB);
            size = reader.read().size();
        }
        info.Width = size.width();
        info.Height = size.height();
        const QImageIOHandler::Transformations turn = reader.transformation();
        info.Upright = turn == QImageIOHandler::TransformationNone;
        info.Turned = turn & QImageIOHandler::TransformationRotate90;
    }
    return info.Width >= 1 && info.Height >= 1;
}

bool ImagePixels(const std::string& path, int32_t& width, int32_t& height) {
    TPictureInfo info;
    const bool read = ReadPictureInfo(path, info);
    width = read ? info.Width : 0;
    height = read ? info.Height : 0;
    return read;
}

QImage ReadPictureImage(const std::string& path) {
    const TQuietImageLibraries quiet;
    if (PictureFormat(path) == "png") return ReadPng(path);
    QImageReader reader(ToQString(path));
    QImageReader::setAllocationLimit(AllocationLimitMB);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

std::string PictureFormat(const std::string& path) {
    const TQuietImageLibraries quiet;
    return QImageReader::imageFormat(ToQString(path)).toLower().toStdString();
}

} // namespace aq
