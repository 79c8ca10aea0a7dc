// RAW development on LibRaw, for the SDK layer's image references (the
// simulated EOS camera, and any later backend): white balance by the EOS
// code (auto: LibRaw's own; a preset: the file's coefficients for it, else a
// fixed table; a colour temperature: the black body's multipliers; anything
// else: the file's as-shot coefficients), saved as
// JPEG with a quality or as an 8- or 16-bit TIFF, with an ICC profile
// embedded when one is given.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace remote::sdk {

struct RawDevelopRequest {
  QString file;
  int32_t whiteBalance = 0;  // EOS code: 0 auto, 1 daylight, 2 cloudy, 3 tungsten, 4 fluorescent, 5 flash,
                             // 8 shade, 9 colour temperature
  int32_t kelvin = 5200;
  uint32_t target = 1;  // 1 JPEG, 7 TIFF 8 bits, 8 TIFF 16 bits
  int jpegQuality = 90;
  QByteArray iccProfile;
};

// A development setting of an SDK image reference: white balance (0x106, a
// code the developer knows) or colour temperature (0x107, 2500–10000 K).
// 0, or the SDK's error (0x60 invalid parameter, 0x50 property unavailable).
uint32_t SetDevelopSetting(RawDevelopRequest& request, uint32_t property, int32_t value);
uint32_t GetDevelopSetting(const RawDevelopRequest& request, uint32_t property, int32_t* value);

// True when LibRaw opens and unpacks the file.
bool IsDevelopableRaw(const QString& file);

// The encoded picture, or empty (with the reason) when the file does not develop.
QByteArray DevelopRaw(const RawDevelopRequest& request, QString* error = nullptr);

// Red, green and blue multipliers (green 1) that neutralise light of the
// colour temperature.
void KelvinMultipliers(int32_t kelvin, float multipliers[3]);

}  // namespace remote::sdk
