#include "imaging/jpeg_turn_decoded.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/picture_files_internal.h"

namespace idsnap {

namespace {

// libjpeg's failures come back here instead of ending the program; the
// message is kept for the caller. Warnings (damaged data) are not fatal, as
// on the lossless road.
struct ErrorTrap {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  unsigned char* out = nullptr;  // the encoder's buffer, freed on a jump
  unsigned long outSize = 0;
};

[[noreturn]] void JumpToTrap(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  info->err->format_message(info, trap->message);
  std::longjmp(trap->jump, 1);
}

void Silent(j_common_ptr) {}

void Arm(ErrorTrap& trap) {
  jpeg_std_error(&trap.pub);
  trap.pub.error_exit = JumpToTrap;
  trap.pub.output_message = Silent;
}

struct Segment {
  int marker;
  std::vector<JOCTET> data;
};

// What the file is coded with, so the encoder repeats it, and its samples.
struct Coded {
  // First, so it is given back after the samples are freed.
  picture_files::DecodeShare share;
  int width = 0, height = 0, components = 0;
  J_COLOR_SPACE space = JCS_UNKNOWN;
  struct Component {
    int id, h, v, table;
  };
  std::array<Component, MAX_COMPONENTS> comps{};
  std::array<bool, NUM_QUANT_TBLS> hasTable{};
  std::array<std::array<UINT16, DCTSIZE2>, NUM_QUANT_TBLS> tables{};
  bool progressive = false, arithmetic = false;
  unsigned restart = 0;
  std::vector<Segment> segments;
  std::vector<JSAMPLE> samples;  // the turned rows, of width * components
  std::vector<JSAMPLE> row;      // one decoded row
};

bool SwapsAxes(int op) {
  return op == TJXOP_TRANSPOSE || op == TJXOP_TRANSVERSE || op == TJXOP_ROT90 || op == TJXOP_ROT270;
}

// Where each turned sample comes from: source x = a x' + b y' + c (w - 1)
// and source y = d x' + e y' + f (h - 1), as the lossless transform moves
// its blocks.
struct Source {
  int a, b, c, d, e, f;
};

Source SourceOf(int op) {
  switch (op) {
    case TJXOP_HFLIP:
      return {-1, 0, 1, 0, 1, 0};
    case TJXOP_VFLIP:
      return {1, 0, 0, 0, -1, 1};
    case TJXOP_TRANSPOSE:
      return {0, 1, 0, 1, 0, 0};
    case TJXOP_TRANSVERSE:
      return {0, -1, 1, -1, 0, 1};
    case TJXOP_ROT90:
      return {0, 1, 0, -1, 0, 1};
    case TJXOP_ROT180:
      return {-1, 0, 1, 0, -1, 1};
    case TJXOP_ROT270:
      return {0, -1, 1, 1, 0, 0};
    default:
      return {1, 0, 0, 0, 1, 0};
  }
}

// One decoded row put where the turn takes it. The mapping is a signed
// permutation, so its inverse is its transpose: x' = a (x - c (w - 1)) +
// d (y - f (h - 1)), y' = b (x - c (w - 1)) + e (y - f (h - 1)).
void PlaceRow(const Coded& coded, const Source& s, int y, const JSAMPLE* row, JSAMPLE* turned) {
  const ptrdiff_t n = coded.components;
  const ptrdiff_t w = coded.width, h = coded.height;
  const bool swap = s.a == 0;
  const ptrdiff_t outStride = (swap ? h : w) * n;
  const ptrdiff_t ry = y - ptrdiff_t(s.f) * (h - 1);
  const ptrdiff_t x0 = -ptrdiff_t(s.c) * (w - 1);
  ptrdiff_t tx = ptrdiff_t(s.a) * x0 + ptrdiff_t(s.d) * ry;
  ptrdiff_t ty = ptrdiff_t(s.b) * x0 + ptrdiff_t(s.e) * ry;
  JSAMPLE* to = turned + ty * outStride + tx * n;
  // Moving one source sample to the right moves this far in the turned rows.
  const ptrdiff_t step = ptrdiff_t(s.a) * n + ptrdiff_t(s.b) * outStride;
  for (ptrdiff_t x = 0; x < w; ++x, to += step, row += n)
    for (ptrdiff_t k = 0; k < n; ++k) to[k] = row[k];
}

// Decoded into its own colour space (no conversion either way), each row
// put straight where the turn takes it: the samples are held once.
bool Decode(const QByteArray& jpeg, int op, Coded& coded, QString& error, bool& tooLarge) {
  jpeg_decompress_struct info;
  ErrorTrap trap;
  info.err = &trap.pub;
  Arm(trap);
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&info);
    error = QString::fromLatin1(trap.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
               static_cast<unsigned long>(jpeg.size()));
  for (int m = 0; m < 16; ++m) jpeg_save_markers(&info, JPEG_APP0 + m, 0xFFFF);
  jpeg_save_markers(&info, JPEG_COM, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = info.jpeg_color_space;
  // Chroma repeated, not interpolated: averaged again by the encoder it comes
  // back as it was wherever the turned chroma blocks line up.
  info.do_fancy_upsampling = FALSE;
  coded.width = int(info.image_width);
  coded.height = int(info.image_height);
  coded.components = info.num_components;
  coded.space = info.jpeg_color_space;
  for (int c = 0; c < info.num_components && c < MAX_COMPONENTS; ++c) {
    const jpeg_component_info& comp = info.comp_info[c];
    coded.comps[size_t(c)] = {comp.component_id, comp.h_samp_factor, comp.v_samp_factor, comp.quant_tbl_no};
  }
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    if (!info.quant_tbl_ptrs[t]) continue;
    coded.hasTable[size_t(t)] = true;
    std::memcpy(coded.tables[size_t(t)].data(), info.quant_tbl_ptrs[t]->quantval, sizeof(UINT16) * DCTSIZE2);
  }
  coded.progressive = info.progressive_mode;
  coded.arithmetic = info.arith_code;
  coded.restart = info.restart_interval;
  try {
    // The loader's bounds, and the share of the decode budget a picture of
    // this size takes there, before anything is allocated for the samples.
    picture_files::CheckPictureSize(coded.width, coded.height);
    const int64_t pixels = int64_t(coded.width) * coded.height;
    if (pixels >= picture_files::kLargeDecodePixels) coded.share.Hold(pixels);
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next)
      coded.segments.push_back({m->marker, std::vector<JOCTET>(m->data, m->data + m->data_length)});
    coded.samples.resize(size_t(pixels) * size_t(coded.components));
    coded.row.resize(size_t(coded.width) * size_t(coded.components));
  } catch (const Exception& e) {
    jpeg_destroy_decompress(&info);
    error = e.Message();
    tooLarge = picture_files::FailureOf(e) == LoadFailure::TooLarge;
    return false;
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    error = QStringLiteral("Out of memory");
    tooLarge = true;
    return false;
  }
  jpeg_start_decompress(&info);
  const Source source = SourceOf(op);
  while (info.output_scanline < info.output_height) {
    const int y = int(info.output_scanline);
    JSAMPROW at = coded.row.data();
    if (jpeg_read_scanlines(&info, &at, 1) != 1) break;
    PlaceRow(coded, source, y, coded.row.data(), coded.samples.data());
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool Encode(const Coded& coded, bool swap, QByteArray& out, QString& error) {
  jpeg_compress_struct info;
  ErrorTrap trap;
  info.err = &trap.pub;
  Arm(trap);
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&info);
    std::free(trap.out);
    error = QString::fromLatin1(trap.message);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &trap.out, &trap.outSize);
  info.image_width = JDIMENSION(swap ? coded.height : coded.width);
  info.image_height = JDIMENSION(swap ? coded.width : coded.height);
  info.input_components = coded.components;
  info.in_color_space = coded.space;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, coded.space);
  // The file's own APP0 and APP14 segments come with the others.
  info.write_JFIF_header = FALSE;
  info.write_Adobe_marker = FALSE;
  for (int c = 0; c < info.num_components && c < MAX_COMPONENTS; ++c) {
    const Coded::Component& comp = coded.comps[size_t(c)];
    info.comp_info[c].component_id = comp.id;
    info.comp_info[c].h_samp_factor = swap ? comp.v : comp.h;
    info.comp_info[c].v_samp_factor = swap ? comp.h : comp.v;
    info.comp_info[c].quant_tbl_no = comp.table;
  }
  for (int t = 0; t < NUM_QUANT_TBLS; ++t) {
    if (!coded.hasTable[size_t(t)]) continue;
    if (!info.quant_tbl_ptrs[t]) info.quant_tbl_ptrs[t] = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&info));
    // A 0 in a table divides by zero in the encoder. The decoder took that
    // frequency as absent; the turned samples are coded at the finest step
    // there instead, so nothing of them is lost.
    for (int k = 0; k < DCTSIZE2; ++k)
      info.quant_tbl_ptrs[t]->quantval[k] = std::max<UINT16>(1, coded.tables[size_t(t)][size_t(k)]);
    info.quant_tbl_ptrs[t]->sent_table = FALSE;
  }
  if (coded.arithmetic) {
    info.arith_code = TRUE;
  } else {
    info.optimize_coding = TRUE;
  }
  info.restart_interval = coded.restart;
  if (coded.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  for (const Segment& segment : coded.segments)
    jpeg_write_marker(&info, segment.marker, segment.data.data(), unsigned(segment.data.size()));
  const size_t stride = size_t(info.image_width) * size_t(coded.components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(coded.samples.data()) + size_t(info.next_scanline) * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  try {
    out = QByteArray(reinterpret_cast<const char*>(trap.out), qsizetype(trap.outSize));
  } catch (const std::bad_alloc&) {
    error = QStringLiteral("Out of memory");
  }
  std::free(trap.out);
  return !out.isEmpty();
}

}  // namespace

QByteArray TurnJpegThroughSamples(const QByteArray& jpeg, int op, QString& error, bool* tooLarge) {
  bool large = false;
  Coded coded;
  QByteArray out;
  if (!Decode(jpeg, op, coded, error, large) || !Encode(coded, SwapsAxes(op), out, error)) {
    if (tooLarge) *tooLarge = large;
    return {};
  }
  return out;
}

}  // namespace idsnap
