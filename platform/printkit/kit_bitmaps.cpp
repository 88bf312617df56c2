// The kit's bitmaps: images registered by handle, bitmap files read once per path and file
// state, and their drawing on the current target.
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <map>

namespace printkit
{

using namespace detail;

namespace
{

std::uint32_t g_nextBitmap = 1;

std::map<std::uint32_t, QImage>& bitmaps()
{
    static std::map<std::uint32_t, QImage> images;
    return images;
}

QImage readImage(const QString& file);

// Bitmap files are read once per path and file state: a logo drawn on every page is then one
// shared image, decoded once and embedded once in a PDF.
QImage loadImage(const QString& file)
{
    struct Entry {
        QDateTime modified;
        qint64 size;
        QImage image;
    };
    static std::map<QString, Entry> cache;
    const QFileInfo info(file);
    if (!info.isFile())
        return {};
    const QString path = info.absoluteFilePath();
    const auto hit = cache.find(path);
    if (hit != cache.end() && hit->second.modified == info.lastModified() &&
        hit->second.size == info.size())
        return hit->second.image;
    QImage image = readImage(path);
    if (image.isNull())
        return image;
    if (cache.size() >= 32)
        cache.clear();
    cache[path] = Entry{info.lastModified(), info.size(), image};
    return image;
}

QImage readImage(const QString& file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Opaque images keep a compact format; the PDF writer embeds each distinct image once.
    if (!image.hasAlphaChannel())
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

std::int32_t recordImage(DocKey key, int x, int y, int w, int h, const QImage& image)
{
    if (!find(key))
        return InvalidHandle;
    if (image.isNull())
        return UnknownError;
    DrawList* list = nullptr;
    if (const auto r = target(key, &list); r != Ok)
        return r;
    list->images.emplace_back(image);
    list->ops.emplace_back(Image{x, y, w, h, std::uint32_t(list->images.size() - 1)});
    return Ok;
}

} // namespace

std::uint32_t createBitmap(const QImage& image)
{
    if (image.isNull())
        return 0;
    const std::uint32_t handle = g_nextBitmap++;
    bitmaps()[handle] = image;
    return handle;
}

void deleteBitmap(std::uint32_t handle)
{
    bitmaps().erase(handle);
}

namespace detail
{
QImage bitmapOf(std::uint32_t handle)
{
    const auto it = bitmaps().find(handle);
    return it == bitmaps().end() ? QImage() : it->second;
}
} // namespace detail

std::int32_t bitmap(DocKey key, std::int32_t x, std::int32_t y, std::uint32_t handle)
{
    return recordImage(key, x, y, -1, -1, bitmapOf(handle));
}

std::int32_t bitmapBlt(DocKey key, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::uint32_t handle)
{
    return recordImage(key, x, y, width, height, bitmapOf(handle));
}

std::int32_t diBitmap(DocKey key, std::int32_t x, std::int32_t y, const QString& file)
{
    if (!find(key))
        return InvalidHandle;
    return recordImage(key, x, y, -1, -1, loadImage(file));
}

std::int32_t diBitmapBlt(DocKey key, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, const QString& file)
{
    if (!find(key))
        return InvalidHandle;
    return recordImage(key, x, y, width, height, loadImage(file));
}

} // namespace printkit
