// The fuzz targets: one entry per reader of outside bytes, each calling what
// the program calls. An entry returns 0; a fault crashes (a sanitizer, or
// abort() when a property every input must keep is broken).
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, entry): the name is the folder under corpus/ and regressions/.
#define IDSNAP_FUZZ_TARGETS(X)                      \
  X(container, FuzzContainer)                       \
  X(xml, FuzzXml)                                   \
  X(week_file, FuzzWeekFile)                        \
  X(week_folder, FuzzWeekFolder)                    \
  X(settings, FuzzSettings)                         \
  X(catalogue, FuzzCatalogue)                       \
  X(legacy_ini, FuzzLegacyIni)                      \
  X(recents, FuzzRecents)                           \
  X(modals_ini, FuzzModalsIni)                      \
  X(del_list, FuzzDelList)                          \
  X(language_table, FuzzLanguageTable)              \
  X(exif, FuzzExif)                                 \
  X(jpeg_rotate, FuzzJpegRotate)                    \
  X(thumbnail, FuzzThumbnail)                       \
  X(picture_jpeg, FuzzPictureJpeg)                  \
  X(picture_qt, FuzzPictureQt)                      \
  X(picture_psd, FuzzPicturePsd)                    \
  X(picture_magick, FuzzPictureMagick)              \
  X(picture_jp2, FuzzPictureJp2)                    \
  X(picture_raw, FuzzPictureRaw)                    \
  X(picture_wmf, FuzzPictureWmf)                    \
  X(picture_emf, FuzzPictureEmf)                    \
  X(supported_param_cache, FuzzSupportedParamCache) \
  X(focus_info, FuzzFocusInfo)                      \
  X(live_view_frame, FuzzLiveViewFrame)             \
  X(remote_params_file, FuzzRemoteParamsFile)       \
  X(templates, FuzzTemplates)                       \
  X(ads_design, FuzzAdsDesign)                      \
  X(presets, FuzzPresets)                           \
  X(page_files, FuzzPageFiles)                      \
  X(online_texts, FuzzOnlineTexts)                  \
  X(handover_frame, FuzzHandoverFrame)              \
  X(ptp_dataset, FuzzPtpDataset)                    \
  X(gphoto_setting_text, FuzzGphotoSettingText)     \
  X(face_head, FuzzFaceHead)                        \
  X(picture_video, FuzzPictureVideo)                \
  X(schema_stamp, FuzzSchemaStamp)                  \
  X(face_network, FuzzFaceNetwork)                  \
  X(picture_turn, FuzzPictureTurn)                  \
  X(code_page, FuzzCodePage)                        \
  X(video_source, FuzzVideoSource)                  \
  X(gphoto_reports, FuzzGphotoReports)              \
  X(frame_histogram, FuzzFrameHistogram)            \
  X(held_records, FuzzHeldRecords)                  \
  X(turn_walks, FuzzTurnWalks)                      \
  X(shot_whole, FuzzShotWhole)                      \
  X(gphoto_property_event, FuzzGphotoPropertyEvent)

namespace idsnap::fuzz {

#define IDSNAP_DECLARE_FUZZ_ENTRY(name, entry) int entry(const uint8_t* data, size_t size);
IDSNAP_FUZZ_TARGETS(IDSNAP_DECLARE_FUZZ_ENTRY)
#undef IDSNAP_DECLARE_FUZZ_ENTRY

// Stops the process as a crash: a property every input must keep was broken.
[[noreturn]] void Violated(const char* what);

}  // namespace idsnap::fuzz
