/*
 * Builds zip archives and WordprocessingML parts for the importer tests. WriteZip lets libzip
 * write a real multi-entry archive to disk. RepeatZip assembles a one-entry archive by hand around
 * a streamed raw deflate, so hundreds of megabytes of repeated input stay small and the headers
 * may claim any inflated size. ClaimSize rewrites that claim in an existing archive. The XML
 * helpers only join strings: DocumentXml and StylesXml wrap the parts, P makes one paragraph, and
 * DocxParts puts them together as a minimal package for WriteZip.
 */
#include "DocxTestFiles.h"

#include "TestHelpers.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

using namespace aq;

std::string WriteZip(const std::string& path, const TParts& parts) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) throw std::runtime_error("cannot create " + path);
    for (const auto& [name, bytes] : parts) {
        // With 0 as the last argument libzip does not free the buffer. It reads sources when
        // zip_close writes, so parts must outlive that call, as the caller's const reference does.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error(std::string("cannot add ") + name + ": " + zip_strerror(zip));
    }
    if (zip_close(zip) != 0) throw std::runtime_error(std::string("cannot write ") + path);
    // Returns the bytes exactly as written to disk, read back after closing.
    return ReadAll(path);
}

namespace {

// Writes little-endian, low byte first, as zip headers need: Put(out, 0x21, 2) appends 0x21 then
// 0x00.
void Put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
}

} // namespace

std::string SpacesZip(const std::string& name, const std::string& prefix, uint64_t fill,
                      const std::string& suffix, uint32_t claimed) {
    return RepeatZip(name, prefix, " ", fill, suffix, claimed);
}

std::string RepeatZip(const std::string& name, const std::string& prefix, const std::string& unit,
                      uint64_t count, const std::string& suffix, uint32_t claimed) {
    z_stream z{};
    // A run of one byte needs run-length matches only; longer units need the usual search.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, unit.size() == 1 ? Z_RLE : Z_DEFAULT_STRATEGY);
    std::string data;
    // The CRC and total cover prefix, units and suffix, that is the inflated bytes, not the
    // compressed output.
    uLong crc = crc32(0, nullptr, 0);
    // About a mebibyte of whole units at a time.
    const uint64_t perBlock = std::max<uint64_t>(1, (1 << 20) / std::max<size_t>(unit.size(), 1));
    std::string block;
    for (uint64_t i = 0; i < perBlock; ++i)
        block += unit;
    uint64_t total = 0;
    // Feeds one piece and drains deflate through a 64 KiB buffer. A completely filled buffer means
    // more output may be waiting, so it loops until a call leaves room. Only the suffix is fed
    // with last set, which makes Z_FINISH end the stream.
    auto feed = [&](const std::string& bytes, bool last) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
        total += bytes.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = uInt(bytes.size());
        char out[1 << 16];
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(prefix, false);
    for (uint64_t left = count; left > 0;) {
        const uint64_t n = std::min(left, perBlock);
        // The final partial block is cut to whole units. For example, 2500000 spaces go as two
        // full blocks of 1048576 and then 402848.
        feed(n == perBlock ? block : block.substr(0, size_t(n) * unit.size()), false);
        left -= n;
    }
    feed(suffix, true);
    deflateEnd(&z);
    // The inflated size the headers claim. A nonzero claimed lets a test declare a size that does
    // not match the data.
    const uint32_t size = claimed ? claimed : uint32_t(total);

    std::string zip;
    // The local file header holds version needed, flags, method, time and date, CRC, compressed
    // and claimed sizes, the name length and no extra field.
    Put(zip, 0x04034b50, 4); // local header
    Put(zip, 20, 2);
    Put(zip, 0, 2);
    Put(zip, 8, 2); // deflate
    Put(zip, 0, 2);
    Put(zip, 0x21, 2);
    Put(zip, uint32_t(crc), 4);
    Put(zip, uint32_t(data.size()), 4);
    Put(zip, size, 4);
    Put(zip, uint32_t(name.size()), 2);
    Put(zip, 0, 2);
    zip += name + data;
    // The central directory starts right after the entry's name and data, and this offset goes
    // into the end record.
    const size_t central = zip.size();
    Put(zip, 0x02014b50, 4);
    Put(zip, 20, 2);
    Put(zip, 20, 2);
    Put(zip, 0, 2);
    Put(zip, 8, 2);
    Put(zip, 0, 2);
    Put(zip, 0x21, 2);
    Put(zip, uint32_t(crc), 4);
    Put(zip, uint32_t(data.size()), 4);
    Put(zip, size, 4);
    Put(zip, uint32_t(name.size()), 2);
    Put(zip, 0, 2); // extra
    Put(zip, 0, 2); // comment
    Put(zip, 0, 2); // disk
    Put(zip, 0, 2); // internal attributes
    Put(zip, 0, 4); // external attributes
    // The entry is the first thing in the archive, so its local header is at 0.
    Put(zip, 0, 4); // where the local header is
    zip += name;
    const size_t end = zip.size();
    // The end record writes both disk numbers as 0 in one 4-byte write, then one entry on this
    // disk and one in all, the directory's size and offset, and no comment.
    Put(zip, 0x06054b50, 4);
    Put(zip, 0, 4);
    Put(zip, 1, 2);
    Put(zip, 1, 2);
    Put(zip, uint32_t(end - central), 4);
    Put(zip, uint32_t(central), 4);
    Put(zip, 0, 2);
    return zip;
}

// Expects an archive whose first local header is at offset 0, as WriteZip and RepeatZip make. The
// uncompressed size sits 22 bytes into a local header and 24 bytes into a central directory
// header, found as the first "PK\x01\x02".
std::string ClaimSize(std::string zip, uint32_t size) {
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            zip[at + size_t(i)] = char(size >> (8 * i));
    };
    put(22);
    put(zip.find("PK\x01\x02") + 24);
    return zip;
}

// body is spliced in as raw XML, without escaping.
std::string DocumentXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
           "<w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

std::string StylesXml(const std::vector<std::pair<std::string, std::string>>& styles) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n";
    for (const auto& [id, name] : styles)
        xml += "  <w:style w:type=\"paragraph\" w:styleId=\"" + id + "\">\n    <w:name w:val=\"" + name +
               "\"/>\n  </w:style>\n";
    return xml + "</w:styles>\n";
}

TParts DocxParts(const std::string& body) {
    // The content types part is an empty Types element.
    return {{"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
            {"word/document.xml", DocumentXml(body)},
            {"word/styles.xml",
             StylesXml({{"Heading1", "heading 1"}, {"Heading2", "heading 2"}, {"Heading3", "heading 3"}})}};
}

std::string P(const std::string& text, const std::string& style) {
    const std::string props = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    // text goes into w:t without escaping, and xml:space="preserve" keeps its leading and trailing
    // spaces.
    return "<w:p>" + props + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}
