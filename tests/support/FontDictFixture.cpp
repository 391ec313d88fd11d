/*
 * Builds PDF font dictionaries in an open MuPDF document from a FontDictSpec. AddFontResource
 * hangs the result of AddFontDict on a page, and AddFontDict stores the font program and the
 * ToUnicode map through AddDataStream. Hex and Utf16Hex write numbers and text as hex digits. New
 * objects are passed on by calls ending in _drop, which take over the caller's reference.
 */
#include "FontDictFixture.h"

#include <cstdio>

namespace brisktest {

std::string Hex(int v, int digits) {
  char buf[16];
  // The digit count is a minimum: shorter values are padded with zeros, longer ones are not cut.
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

std::string Utf16Hex(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c > 0xFFFF) {
      // Splits the character into a surrogate pair. For U+1F600, v is 0xF600; its upper bits 0x3D
      // give D83D and its lower ten bits 0x200 give DE00.
      const int v = static_cast<int>(c) - 0x10000;
      out += Hex(0xD800 + (v >> 10), 4) + Hex(0xDC00 + (v & 0x3FF), 4);
    } else {
      out += Hex(static_cast<int>(c), 4);
    }
  }
  return out;
}

pdf_obj* AddDataStream(fz_context* ctx, pdf_document* doc, const std::string& data) {
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  pdf_obj* stream = nullptr;
  fz_try(ctx) stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
  // The document keeps its own hold on the data, so the buffer is dropped on success and on error
  // alike. The caller owns the returned reference.
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
  return stream;
}

pdf_obj* AddFontDict(fz_context* ctx, pdf_document* doc, const FontDictSpec& spec) {
  pdf_obj* descriptor = pdf_new_dict(ctx, doc, 10);
  pdf_dict_put(ctx, descriptor, PDF_NAME(Type), PDF_NAME(FontDescriptor));
  pdf_dict_put_name(ctx, descriptor, PDF_NAME(FontName), spec.baseFont.c_str());
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(Flags), spec.flags);
  pdf_dict_put_rect(ctx, descriptor, PDF_NAME(FontBBox), fz_make_rect(-250, -200, 1000, 800));
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(ItalicAngle), 0);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(Ascent), 800);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(Descent), -200);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(CapHeight), 700);
  pdf_dict_put_int(ctx, descriptor, PDF_NAME(StemV), 80);
  if (!spec.program.empty()) {
    pdf_obj* program = AddDataStream(ctx, doc, spec.program);
    // The stream is stored uncompressed, so the size of the data is also the Length1 value.
    pdf_dict_put_int(ctx, program, PDF_NAME(Length1), static_cast<int64_t>(spec.program.size()));
    pdf_dict_put_drop(ctx, descriptor, PDF_NAME(FontFile2), program);
  }

  pdf_obj* font = pdf_new_dict(ctx, doc, 8);
  pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), spec.baseFont.c_str());
  if (!spec.toUnicode.empty()) pdf_dict_put_drop(ctx, font, PDF_NAME(ToUnicode), AddDataStream(ctx, doc, spec.toUnicode));
  if (!spec.composite) {
    pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(TrueType));
    if (!spec.widths.empty()) {
      // The map is sorted, so its ends are the lowest and highest code. Widths has to cover the
      // whole span: codes 65 and 68 alone make four entries, with 0 for 66 and 67.
      const int first = spec.widths.begin()->first, last = spec.widths.rbegin()->first;
      pdf_dict_put_int(ctx, font, PDF_NAME(FirstChar), first);
      pdf_dict_put_int(ctx, font, PDF_NAME(LastChar), last);
      pdf_obj* widths = pdf_dict_put_array(ctx, font, PDF_NAME(Widths), last - first + 1);
      for (int code = first; code <= last; ++code) {
        const auto it = spec.widths.find(code);
        pdf_array_push_int(ctx, widths, it != spec.widths.end() ? it->second : 0);
      }
    }
    // With differences, the encoding name moves into a dictionary as BaseEncoding; without them it
    // stands alone, and with neither there is no Encoding entry.
    if (!spec.differences.empty()) {
      pdf_obj* enc = pdf_dict_put_dict(ctx, font, PDF_NAME(Encoding), 2);
      if (!spec.encoding.empty()) pdf_dict_put_name(ctx, enc, PDF_NAME(BaseEncoding), spec.encoding.c_str());
      pdf_obj* diff = pdf_dict_put_array(ctx, enc, PDF_NAME(Differences), 2 * static_cast<int>(spec.differences.size()));
      for (const auto& [code, name] : spec.differences) {
        pdf_array_push_int(ctx, diff, code);
        pdf_array_push_name(ctx, diff, name.c_str());
      }
    } else if (!spec.encoding.empty()) {
      pdf_dict_put_name(ctx, font, PDF_NAME(Encoding), spec.encoding.c_str());
    }
    pdf_dict_put_drop(ctx, font, PDF_NAME(FontDescriptor), pdf_add_object_drop(ctx, doc, descriptor));
  } else {
    pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type0));
    // Identity-H reads two-byte codes as CIDs, and the Identity map below takes each CID as the
    // glyph index, so the width keys are glyph indexes here. The encoding and differences of the
    // spec are not used.
    pdf_dict_put_name(ctx, font, PDF_NAME(Encoding), "Identity-H");
    pdf_obj* cid = pdf_array_push_dict(ctx, pdf_dict_put_array(ctx, font, PDF_NAME(DescendantFonts), 1), 8);
    pdf_dict_put(ctx, cid, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, cid, PDF_NAME(Subtype), PDF_NAME(CIDFontType2));
    pdf_dict_put_name(ctx, cid, PDF_NAME(BaseFont), spec.baseFont.c_str());
    pdf_obj* info = pdf_dict_put_dict(ctx, cid, PDF_NAME(CIDSystemInfo), 3);
    pdf_dict_put_text_string(ctx, info, PDF_NAME(Registry), "Adobe");
    pdf_dict_put_text_string(ctx, info, PDF_NAME(Ordering), "Identity");
    pdf_dict_put_int(ctx, info, PDF_NAME(Supplement), 0);
    pdf_dict_put_drop(ctx, cid, PDF_NAME(FontDescriptor), pdf_add_object_drop(ctx, doc, descriptor));
    pdf_dict_put_name(ctx, cid, PDF_NAME(CIDToGIDMap), "Identity");
    // Each width becomes a code followed by an array of one, such as 3 [500], hence two entries
    // per width.
    pdf_obj* w = pdf_dict_put_array(ctx, cid, PDF_NAME(W), 2 * static_cast<int>(spec.widths.size()));
    for (const auto& [code, width] : spec.widths) {
      pdf_array_push_int(ctx, w, code);
      pdf_array_push_int(ctx, pdf_array_push_array(ctx, w, 1), width);
    }
  }
  return pdf_add_object_drop(ctx, doc, font);
}

void AddFontResource(fz_context* ctx, pdf_document* doc, pdf_obj* page, const std::string& res, const FontDictSpec& spec) {
  // The page must already have Resources with a Font dictionary: both are looked up here, not
  // created. The looked-up objects are borrowed and must not be dropped.
  pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
  pdf_dict_puts_drop(ctx, fonts, res.c_str(), AddFontDict(ctx, doc, spec));
}

}  // namespace brisktest
