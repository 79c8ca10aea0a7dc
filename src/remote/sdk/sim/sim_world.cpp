/*
 * Turns a JSON scenario into the simulated cameras of one SDK and runs them. LoadScenario
 * validates every field through helpers that throw Bad, and it commits cameras and faults only
 * after the whole document parses. At run time each entry point opens a World::Call, which holds
 * the world mutex, looks up injected faults and logs its result. Events go either to
 * inlinePending_, which a Call delivers after it unlocks, or to a time-sorted queue drained by the
 * dispatcher thread. A generation counter, bumped by every ClearRunState, makes queued callbacks
 * from an earlier scenario return without running.
 */
#include "remote/sdk/sim/sim_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "remote/sdk/cd_api.h"
#include "remote/sdk/entry_points.h"

namespace remote::sim {

namespace {

// Expands each entry-point list to the names as strings, one array per SDK, for IsEntryPoint.
#define REMOTE_SIM_ENTRY_TEXT(name) #name,
const char* const kCD[] = {REMOTE_CD_ENTRY_POINTS(REMOTE_SIM_ENTRY_TEXT)};
const char* const kPR[] = {REMOTE_PR_ENTRY_POINTS(REMOTE_SIM_ENTRY_TEXT)};
const char* const kEDS[] = {REMOTE_EDS_ENTRY_POINTS(REMOTE_SIM_ENTRY_TEXT)};
#undef REMOTE_SIM_ENTRY_TEXT

// A camera's picture is a photo file; anything larger is refused unread.
constexpr qint64 kMaxPictureBytes = 64 << 20;

// A scenario problem: the reason names the place ("cameras[0].properties.0x400").
struct Bad {
  // The place and the problem, already joined as "place: problem".
  QString reason;
};

// Only LoadScenario catches Bad, so the first problem anywhere ends the whole load and leaves the
// previous scenario in force.
[[noreturn]] void Fail(const QString& where, const QString& what) { throw Bad{where + QStringLiteral(": ") + what}; }

// Rejects any key not listed, so a misspelt key is reported instead of being ignored.
void OnlyKeys(const QJsonObject& o, const QString& where, std::initializer_list<const char*> keys) {
  for (const QString& k : o.keys()) {
    bool known = false;
    for (const char* allowed : keys) known = known || k == QLatin1String(allowed);
    if (!known) Fail(where, QStringLiteral("unknown key \"%1\"").arg(k));
  }
}

// A number or a "0x" text, within [lo, hi].
int64_t Number(const QJsonValue& v, const QString& where, int64_t lo, int64_t hi) {
  int64_t n = 0;
  if (v.isDouble()) {
    const double d = v.toDouble();
    // Converting a double beyond int64 is undefined: its range comes first.
    if (!(d >= -0x1p63 && d < 0x1p63)) Fail(where, QStringLiteral("out of range"));
    // A fractional number fails here: 1.5 converts to 1, and 1.0 is not equal to 1.5.
    if (d != static_cast<double>(static_cast<int64_t>(d))) Fail(where, QStringLiteral("not a whole number"));
    n = static_cast<int64_t>(d);
  } else if (v.isString()) {
    bool ok = false;
    // Base 0 follows the C prefixes, so "0x400" reads as 1024, "010" as 8 and "42" as 42.
    n = v.toString().toLongLong(&ok, 0);
    if (!ok) Fail(where, QStringLiteral("not a number"));
  } else {
    Fail(where, QStringLiteral("not a number"));
  }
  // The range check applies to both the number path and the text path.
  if (n < lo || n > hi) Fail(where, QStringLiteral("out of range"));
  return n;
}

QString Text(const QJsonValue& v, const QString& where) {
  if (!v.isString()) Fail(where, QStringLiteral("not a text"));
  return v.toString();
}

// Elements may be written as signed or unsigned 32-bit values. 4294967295 and -1 both pass and
// become the same int32, -1.
QList<int32_t> Int32List(const QJsonValue& v, const QString& where) {
  if (!v.isArray()) Fail(where, QStringLiteral("not a list"));
  QList<int32_t> list;
  const QJsonArray a = v.toArray();
  for (int i = 0; i < a.size(); ++i)
    list.append(static_cast<int32_t>(Number(a[i], where + QStringLiteral("[%1]").arg(i), INT32_MIN, UINT32_MAX)));
  return list;
}

Property ParseProperty(const QJsonValue& v, const QString& where) {
  if (!v.isObject()) Fail(where, QStringLiteral("not an object"));
  const QJsonObject o = v.toObject();
  OnlyKeys(o, where, {"type", "value", "desc", "accepts", "readback", "size", "range"});
  Property p;
  const QString type = o.value(QStringLiteral("type")).toString(QStringLiteral("uint32"));
  const QJsonValue value = o.value(QStringLiteral("value"));
  if (type == QLatin1String("uint32") || type == QLatin1String("int32")) {
    p.type = type == QLatin1String("uint32") ? ValueType::UInt32 : ValueType::Int32;
    // Signed and unsigned values share one range and are stored as the four little-endian bytes of
    // Word; an absent value is 0.
    p.value = Word(static_cast<uint32_t>(
        Number(value.isUndefined() ? QJsonValue(0) : value, where + QStringLiteral(".value"), INT32_MIN, UINT32_MAX)));
  } else if (type == QLatin1String("string")) {
    p.type = ValueType::String;
    p.value = Text(value.isUndefined() ? QJsonValue(QString()) : value, where + QStringLiteral(".value")).toLatin1();
  } else if (type == QLatin1String("int32array")) {
    p.type = ValueType::Int32Array;
    // Each element becomes one Word, so three elements make 12 bytes.
    for (int32_t n : Int32List(value, where + QStringLiteral(".value"))) p.value += Word(static_cast<uint32_t>(n));
    if (p.value.isEmpty()) Fail(where, QStringLiteral("an empty array"));
  } else if (type == QLatin1String("time")) {
    p.type = ValueType::Time;
    // An absent value is seven zeros, which is 28 bytes, the same as the clock default Put gives
    // EDS cameras.
    const QList<int32_t> parts =
        value.isUndefined() ? QList<int32_t>(7, 0) : Int32List(value, where + QStringLiteral(".value"));
    if (parts.size() != 7) Fail(where + QStringLiteral(".value"), QStringLiteral("not seven values"));
    for (int32_t n : parts) p.value += Word(static_cast<uint32_t>(n));
  } else if (type == QLatin1String("bytes")) {
    p.type = ValueType::Bytes;
    p.value = QByteArray::fromHex(Text(value, where + QStringLiteral(".value")).toLatin1());
  } else {
    Fail(where + QStringLiteral(".type"), QStringLiteral("unknown type \"%1\"").arg(type));
  }
  if (o.contains(QStringLiteral("desc"))) {
    p.desc = Int32List(o.value(QStringLiteral("desc")), where + QStringLiteral(".desc"));
    if (p.desc.size() > 128) Fail(where + QStringLiteral(".desc"), QStringLiteral("more than 128 values"));
  }
  if (o.contains(QStringLiteral("range"))) {
    p.range = Int32List(o.value(QStringLiteral("range")), where + QStringLiteral(".range"));
    // The range must be [minimum, maximum, step] with minimum ≤ maximum and step > 0; [0, 10, 0]
    // fails on the step.
    if (p.range.size() != 3 || p.range[0] > p.range[1] || p.range[2] <= 0)
      Fail(where + QStringLiteral(".range"), QStringLiteral("not [minimum, maximum, step]"));
  }
  if (o.contains(QStringLiteral("accepts"))) {
    const QList<int32_t> list = Int32List(o.value(QStringLiteral("accepts")), where + QStringLiteral(".accepts"));
    // Duplicates in the list collapse into one set entry.
    p.accepts = QSet<int32_t>(list.begin(), list.end());
  }
  if (o.contains(QStringLiteral("readback"))) {
    const QJsonValue rb = o.value(QStringLiteral("readback"));
    if (!rb.isObject()) Fail(where + QStringLiteral(".readback"), QStringLiteral("not an object"));
    const QJsonObject m = rb.toObject();
    // JSON keys are always text, so each key goes through Number's text path. {"0x10": 5} maps 16
    // to 5.
    for (auto it = m.begin(); it != m.end(); ++it) {
      const QString at = where + QStringLiteral(".readback.") + it.key();
      p.readback.insert(static_cast<int32_t>(Number(it.key(), at, INT32_MIN, UINT32_MAX)),
                        static_cast<int32_t>(Number(it.value(), at, INT32_MIN, UINT32_MAX)));
    }
  }
  if (o.contains(QStringLiteral("size")))
    p.fixedSize =
        static_cast<uint32_t>(Number(o.value(QStringLiteral("size")), where + QStringLiteral(".size"), 1, 1 << 20));
  return p;
}

// atMs is required: an absent value fails as "not a number". It is limited to 0 to 3600000. code
// and param are optional.
ScriptEvent ParseScriptEvent(const QJsonValue& v, const QString& where) {
  if (!v.isObject()) Fail(where, QStringLiteral("not an object"));
  const QJsonObject o = v.toObject();
  OnlyKeys(o, where, {"atMs", "event", "code", "param"});
  ScriptEvent e;
  e.atMs = static_cast<int>(Number(o.value(QStringLiteral("atMs")), where + QStringLiteral(".atMs"), 0, 3600000));
  const QString kind = Text(o.value(QStringLiteral("event")), where + QStringLiteral(".event"));
  if (kind == QLatin1String("state"))
    e.kind = ScriptEventKind::State;
  else if (kind == QLatin1String("property"))
    e.kind = ScriptEventKind::Property;
  else if (kind == QLatin1String("object"))
    e.kind = ScriptEventKind::Object;
  else if (kind == QLatin1String("shutter"))
    e.kind = ScriptEventKind::Shutter;
  else if (kind == QLatin1String("disconnect"))
    e.kind = ScriptEventKind::Disconnect;
  else
    Fail(where + QStringLiteral(".event"), QStringLiteral("unknown event \"%1\"").arg(kind));
  if (o.contains(QStringLiteral("code")))
    e.code =
        static_cast<uint32_t>(Number(o.value(QStringLiteral("code")), where + QStringLiteral(".code"), 0, UINT32_MAX));
  if (o.contains(QStringLiteral("param")))
    e.param = static_cast<uint32_t>(
        Number(o.value(QStringLiteral("param")), where + QStringLiteral(".param"), 0, UINT32_MAX));
  return e;
}

// Supplies a default only: a property id the scenario already set, for example the owner, keeps
// the scenario's type and value.
void Put(Camera& c, uint32_t id, ValueType type, const QByteArray& value) {
  if (c.properties.count(id)) return;  // the scenario's own entry wins
  Property p;
  p.type = type;
  p.value = value;
  c.properties[id] = p;
}

// Property identifiers: a number, or the name of a CD value family.
uint32_t PropertyId(const QString& key, const QString& where) {
  static const std::pair<const char*, uint32_t> kFamilies[] = {
      {"ShootingMode", cd::kValueShootingMode},
      {"DriveMode", cd::kValueDriveMode},
      {"AvValue", cd::kValueAvValue},
      {"TvValue", cd::kValueTvValue},
      {"ExposureComp", cd::kValueExposureComp},
      {"WBSetting", cd::kValueWBSetting},
      {"AFDistanceSetting", cd::kValueAFDistanceSetting},
      {"FlashSetting", cd::kValueFlashSetting},
      {"FlashComp", cd::kValueFlashComp},
      {"ImageFormatAttribute", cd::kValueImageFormatAttribute},
  };
  for (const auto& [name, id] : kFamilies)
    if (key == QLatin1String(name)) return id;
  // A key that is not a family name must be a number, in decimal or in "0x" text.
  return static_cast<uint32_t>(Number(key, where, 0, UINT32_MAX));
}

std::map<uint32_t, Property> ParseProperties(const QJsonValue& v, const QString& where) {
  if (!v.isObject()) Fail(where, QStringLiteral("not an object"));
  std::map<uint32_t, Property> properties;
  const QJsonObject props = v.toObject();
  for (auto it = props.begin(); it != props.end(); ++it) {
    const QString at = where + QLatin1Char('.') + it.key();
    // A family name and its numeric id resolve to the same entry, and whichever comes later in the
    // iteration overwrites the other.
    properties[PropertyId(it.key(), at)] = ParseProperty(it.value(), at);
  }
  return properties;
}

// Cameras of every SDK are validated fully, even those LoadScenario then drops. index is the
// position in the scenario: it gives the default port (the first camera is "usb:1") and a
// temporary camera number for the faults.
Camera ParseCamera(const QJsonValue& v, const QString& where, QList<Fault>* faults, int index, const QString& baseDir) {
  if (!v.isObject()) Fail(where, QStringLiteral("not an object"));
  const QJsonObject o = v.toObject();
  OnlyKeys(o, where,
           {"sdk",
            "name",
            "port",
            "owner",
            "battery",
            "bodyId",
            "firmware",
            "subtype",
            "properties",
            "cdRelCamSettings",
            "cdEnumerationsOff",
            "cdFaculty",
            "prOperations",
            "card",
            "pictureSize",
            "frameSize",
            "picture",
            "eventDelayMs",
            "focusPoints",
            "frameIntervalMs",
            "faults",
            "script",
            "cdZoom",
            "cdVolume",
            "prDatasetFault"});
  Camera c;
  const QString sdk = Text(o.value(QStringLiteral("sdk")), where + QStringLiteral(".sdk"));
  if (sdk == QLatin1String("cd"))
    c.sdk = Sdk::CD;
  else if (sdk == QLatin1String("pr"))
    c.sdk = Sdk::PR;
  else if (sdk == QLatin1String("eos"))
    c.sdk = Sdk::EDS;
  else
    Fail(where + QStringLiteral(".sdk"), QStringLiteral("unknown SDK \"%1\"").arg(sdk));
  // The name is required and must be 1 to 63 characters long.
  c.name = Text(o.value(QStringLiteral("name")), where + QStringLiteral(".name"));
  if (c.name.isEmpty() || c.name.size() > 63)
    Fail(where + QStringLiteral(".name"), QStringLiteral("empty or too long"));
  c.port = o.contains(QStringLiteral("port")) ? Text(o.value(QStringLiteral("port")), where + QStringLiteral(".port"))
                                              : QStringLiteral("usb:%1").arg(index + 1);
  c.subtype = static_cast<uint32_t>(
      Number(o.value(QStringLiteral("subtype")).isUndefined() ? QJsonValue(0) : o.value(QStringLiteral("subtype")),
             where + QStringLiteral(".subtype"), 0, UINT32_MAX));
  if (o.contains(QStringLiteral("eventDelayMs")))
    c.eventDelayMs = static_cast<int>(
        Number(o.value(QStringLiteral("eventDelayMs")), where + QStringLiteral(".eventDelayMs"), 0, 60000));
  if (o.contains(QStringLiteral("frameIntervalMs")))
    c.frameIntervalMs = static_cast<int>(
        Number(o.value(QStringLiteral("frameIntervalMs")), where + QStringLiteral(".frameIntervalMs"), 0, 3600000));
  if (o.contains(QStringLiteral("properties")))
    c.properties = ParseProperties(o.value(QStringLiteral("properties")), where + QStringLiteral(".properties"));
  if (o.contains(QStringLiteral("cdRelCamSettings")))
    c.cdRelCamSettings =
        ParseProperties(o.value(QStringLiteral("cdRelCamSettings")), where + QStringLiteral(".cdRelCamSettings"));
  // Anything that is not a JSON boolean, an absent key included, reads as false.
  c.cdEnumerationsOff = o.value(QStringLiteral("cdEnumerationsOff")).toBool(false);
  if (o.contains(QStringLiteral("cdFaculty")))
    c.cdFaculty = static_cast<uint32_t>(
        Number(o.value(QStringLiteral("cdFaculty")), where + QStringLiteral(".cdFaculty"), 0, UINT32_MAX));
  if (o.contains(QStringLiteral("prOperations")))
    for (int32_t op : Int32List(o.value(QStringLiteral("prOperations")), where + QStringLiteral(".prOperations"))) {
      if (op < 0 || op > 0xFFFF) Fail(where + QStringLiteral(".prOperations"), QStringLiteral("not a 16-bit code"));
      c.prOperations.append(static_cast<uint16_t>(op));
    }
  if (o.contains(QStringLiteral("prDatasetFault"))) {
    c.prDatasetFault = Text(o.value(QStringLiteral("prDatasetFault")), where + QStringLiteral(".prDatasetFault"));
    // The fault name must be one of the names PRDatasetFaults lists.
    if (!PRDatasetFaults().contains(c.prDatasetFault))
      Fail(where + QStringLiteral(".prDatasetFault"), QStringLiteral("unknown fault \"%1\"").arg(c.prDatasetFault));
  }
  if (o.contains(QStringLiteral("card"))) {
    const QJsonValue cv = o.value(QStringLiteral("card"));
    if (!cv.isArray()) Fail(where + QStringLiteral(".card"), QStringLiteral("not a list"));
    for (const QJsonValue& f : cv.toArray()) c.card.append(Text(f, where + QStringLiteral(".card")));
  }
  // Takes a [width, height] pair, each between 1 and 20000; an absent key leaves the camera's
  // defaults in place.
  auto size = [&](const char* key, int* w, int* h) {
    if (!o.contains(QLatin1String(key))) return;
    const QList<int32_t> wh = Int32List(o.value(QLatin1String(key)), where + QLatin1Char('.') + QLatin1String(key));
    if (wh.size() != 2 || wh[0] < 1 || wh[1] < 1 || wh[0] > 20000 || wh[1] > 20000)
      Fail(where + QLatin1Char('.') + QLatin1String(key), QStringLiteral("not a size [width, height]"));
    *w = wh[0];
    *h = wh[1];
  };
  // ---- CD-SDK camera ----
  auto pair = [&](const char* key, uint32_t* first, uint32_t* second) {
    // Both numbers must be non-negative; an absent key leaves both fields untouched.
    if (!o.contains(QLatin1String(key))) return;
    const QString at = where + QLatin1Char('.') + QLatin1String(key);
    const QList<int32_t> v = Int32List(o.value(QLatin1String(key)), at);
    if (v.size() != 2 || v[0] < 0 || v[1] < 0) Fail(at, QStringLiteral("not two numbers"));
    *first = static_cast<uint32_t>(v[0]);
    *second = static_cast<uint32_t>(v[1]);
  };
  pair("cdZoom", &c.cdZoomMaxOptical, &c.cdZoomMax);
  pair("cdVolume", &c.cdVolumeTotal, &c.cdVolumeFree);
  // ---- end CD-SDK camera ----
  size("pictureSize", &c.pictureWidth, &c.pictureHeight);
  size("frameSize", &c.frameWidth, &c.frameHeight);
  if (o.contains(QStringLiteral("picture"))) {
    c.pictureFile = Text(o.value(QStringLiteral("picture")), where + QStringLiteral(".picture"));
    // A relative path resolves against baseDir, which Start sets to the scenario file's folder;
    // ControlReset passes none.
    const QString path = QDir(baseDir).absoluteFilePath(c.pictureFile);
    QFile picture(path);
    if (!picture.open(QIODevice::ReadOnly))
      Fail(where + QStringLiteral(".picture"), c.pictureFile + QStringLiteral(": ") + picture.errorString());
    // A device (/dev/zero) or a huge file would be read without end.
    if (!QFileInfo(path).isFile()) Fail(where + QStringLiteral(".picture"), QStringLiteral("not a regular file"));
    // Reads at most one byte past the limit, so an oversized file is detected without reading all
    // of it.
    c.pictureBytes = picture.read(kMaxPictureBytes + 1);
    if (c.pictureBytes.size() > kMaxPictureBytes) Fail(where + QStringLiteral(".picture"), QStringLiteral("too large"));
    if (c.pictureBytes.isEmpty()) Fail(where + QStringLiteral(".picture"), QStringLiteral("empty file"));
  }
  if (o.contains(QStringLiteral("faults"))) {
    const QJsonValue fv = o.value(QStringLiteral("faults"));
    if (!fv.isArray()) Fail(where + QStringLiteral(".faults"), QStringLiteral("not a list"));
    const QJsonArray list = fv.toArray();
    for (int i = 0; i < list.size(); ++i) {
      const QString at = where + QStringLiteral(".faults[%1]").arg(i);
      if (!list[i].isObject()) Fail(at, QStringLiteral("not an object"));
      const QJsonObject f = list[i].toObject();
      OnlyKeys(f, at, {"function", "nth", "code"});
      Fault fault;
      fault.function = Text(f.value(QStringLiteral("function")), at + QStringLiteral(".function"));
      // Checks the function against this camera's own SDK, so a fault may only name an entry point
      // that SDK has.
      if (!IsEntryPoint(c.sdk, fault.function)) Fail(at + QStringLiteral(".function"), QStringLiteral("no such entry"));
      // nth 0 means every call; code must be at least 1 because FaultFor treats 0 as "no fault".
      fault.nth = static_cast<int>(
          Number(f.value(QStringLiteral("nth")).isUndefined() ? QJsonValue(0) : f.value(QStringLiteral("nth")),
                 at + QStringLiteral(".nth"), 0, 1000000));
      fault.code =
          static_cast<uint32_t>(Number(f.value(QStringLiteral("code")), at + QStringLiteral(".code"), 1, UINT32_MAX));
      // Provisional: LoadScenario renumbers this to the camera's position among the kept cameras.
      fault.camera = index;
      faults->append(fault);
    }
  }
  if (o.contains(QStringLiteral("script"))) {
    const QJsonValue sv = o.value(QStringLiteral("script"));
    if (!sv.isArray()) Fail(where + QStringLiteral(".script"), QStringLiteral("not a list"));
    const QJsonArray list = sv.toArray();
    for (int i = 0; i < list.size(); ++i)
      c.script.append(ParseScriptEvent(list[i], where + QStringLiteral(".script[%1]").arg(i)));
  }

  // The body's own values as the SDK's properties.
  const QString owner = o.value(QStringLiteral("owner")).toString();
  const QString firmware = o.value(QStringLiteral("firmware")).toString();
  const QString bodyId = o.value(QStringLiteral("bodyId")).toString();
  // Owner, firmware and body id fall back to empty text when absent or not text; battery goes
  // through Number and defaults to 0.
  const auto battery = static_cast<uint32_t>(
      Number(o.value(QStringLiteral("battery")).isUndefined() ? QJsonValue(0) : o.value(QStringLiteral("battery")),
             where + QStringLiteral(".battery"), 0, UINT32_MAX));
  switch (c.sdk) {
    case Sdk::EDS:
      Put(c, 0x04, ValueType::String, owner.toLatin1());
      Put(c, 0x06, ValueType::Time, QByteArray(28, '\0'));
      Put(c, 0x07, ValueType::String, firmware.toLatin1());
      Put(c, 0x08, ValueType::UInt32, Word(battery));
      Put(c, 0x15, ValueType::String, bodyId.toLatin1());
      Put(c, 0x0B, ValueType::UInt32, Word(1));  // save to the card
      // Only a nonzero subtype gets the live-view and focus-point defaults.
      if (c.subtype != 0) {
        // Live view of a newer body: output device, mode, white balance,
        // depth-of-field preview, zoom and its position, AF mode, focus points.
        for (uint32_t id : {0x500u, 0x501u, 0x502u, 0x504u, 0x50Eu}) Put(c, id, ValueType::UInt32, Word(0));
        Put(c, 0x507, ValueType::UInt32, Word(1));
        Put(c, 0x508, ValueType::Int32Array, Word(0) + Word(0));
        // Three focus points unless the scenario says otherwise, between 0 and 128.
        const int points = o.contains(QStringLiteral("focusPoints"))
                               ? static_cast<int>(Number(o.value(QStringLiteral("focusPoints")),
                                                         where + QStringLiteral(".focusPoints"), 0, 128))
                               : 3;
        const int width = c.pictureWidth > 0 ? c.pictureWidth : 1200;
        const int height = c.pictureHeight > 0 ? c.pictureHeight : 800;
        // The layout is a header of five words (two zeros, width, height, point count), then 128
        // records of eight words, then one final word: (5 + 1024 + 1) * 4 = 4120 bytes.
        QByteArray focus = Word(0) + Word(0) + Word(static_cast<uint32_t>(width)) +
                           Word(static_cast<uint32_t>(height)) + Word(static_cast<uint32_t>(points));
        for (int i = 0; i < 128; ++i) {
          const bool valid = i < points;
          // Each record holds a valid flag, a flag that is set only on record 0, a zero, x, y, w,
          // h and a reserved zero. With width 1200, record 1 has x = 300 + (1200 / 8) % 600 = 450,
          // and record 4 wraps back to 300.
          focus += Word(valid ? 1 : 0) + Word(i == 0 ? 1 : 0) + Word(0) +
                   Word(static_cast<uint32_t>(width / 4 + i * width / 8 % (width / 2))) +
                   Word(static_cast<uint32_t>(height / 2)) + Word(static_cast<uint32_t>(width / 20)) +
                   Word(static_cast<uint32_t>(height / 20)) + Word(0);  // reserved
        }
        focus += Word(0);
        Put(c, 0x104, ValueType::Bytes, focus);
      }
      break;
    case Sdk::CD:
      Put(c, 0x0800000C, ValueType::String, owner.toLatin1());
      Put(c, 0x0F, ValueType::UInt32, Word(battery));
      Put(c, 0x0800000D, ValueType::UInt32, Word(0));  // the clock: seconds since 1970
      break;
    case Sdk::PR:
      Put(c, 0xD033, ValueType::String, owner.toLatin1());
      // Splits battery into two properties: the top four bits for 0xD002 and the low four bits for
      // 0xD003. For example, 0x30000002 gives 3 and 2.
      Put(c, 0xD002, ValueType::UInt32, Word(battery >> 28));
      Put(c, 0xD003, ValueType::UInt32, Word(battery & 0xF));
      // The text is parsed with C prefixes; text that does not parse gives 0.
      Put(c, 0xD031, ValueType::UInt32, Word(firmware.toUInt(nullptr, 0)));
      Put(c, 0xD049, ValueType::UInt32, Word(bodyId.toUInt(nullptr, 0)));
      break;
  }
  return c;
}

}  // namespace

// Four bytes, least significant first: 0x0102 becomes 02 01 00 00.
QByteArray Word(uint32_t value) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return b;
}

// Reads the index-th four-byte word. Bytes past the end count as zero, so index 0 of a two-byte
// array gives only those two low bytes.
uint32_t WordAt(const QByteArray& bytes, int index) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && index * 4 + i < bytes.size(); ++i)
    v |= uint32_t{static_cast<uint8_t>(bytes[index * 4 + i])} << (8 * i);
  return v;
}

bool IsEntryPoint(Sdk sdk, const QString& name) {
  auto in = [&](const auto& list) {
    for (const char* n : list)
      if (name == QLatin1String(n)) return true;
    return false;
  };
  switch (sdk) {
    case Sdk::CD:
      return in(kCD);
    case Sdk::PR:
      return in(kPR);
    case Sdk::EDS:
      return in(kEDS);
  }
  return false;
}

// The dispatcher runs from construction until the destructor, so a Post made at any time is
// served.
World::World(Sdk sdk) : sdk_(sdk) {
  dispatcher_ = std::thread([this] { DispatchLoop(); });
}

// stopping_ is set under the queue mutex so the dispatcher's wait cannot miss it. Callbacks still
// queued are dropped without running.
World::~World() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stopping_ = true;
  }
  queueSignal_.notify_all();
  dispatcher_.join();
}

// Everything is parsed into local variables first, so a failing scenario leaves cameras_, faults_
// and the run state as they were.
bool World::LoadScenario(const QByteArray& json, QString* error, const QString& baseDir) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
  try {
    if (parseError.error != QJsonParseError::NoError)
      Fail(QStringLiteral("offset %1").arg(parseError.offset), parseError.errorString());
    if (!doc.isObject()) Fail(QStringLiteral("scenario"), QStringLiteral("not an object"));
    const QJsonObject root = doc.object();
    OnlyKeys(root, QStringLiteral("scenario"), {"cameras"});
    std::vector<Camera> cameras;
    QList<Fault> faults;
    const QJsonValue list = root.value(QStringLiteral("cameras"));
    if (!list.isUndefined() && !list.isArray()) Fail(QStringLiteral("cameras"), QStringLiteral("not a list"));
    const QJsonArray array = list.toArray();
    for (int i = 0; i < array.size(); ++i) {
      QList<Fault> cameraFaults;
      Camera c = ParseCamera(array[i], QStringLiteral("cameras[%1]").arg(i), &cameraFaults, i, baseDir);
      // Drops cameras of another SDK. Their faults are renumbered to the kept position: in a CD
      // world, the scenario [pr, cd, cd] puts camera 2's faults on index 1.
      if (c.sdk != sdk_) continue;
      const int index = static_cast<int>(cameras.size());
      for (Fault& f : cameraFaults) {
        f.camera = index;
        faults.append(f);
      }
      cameras.push_back(std::move(c));
    }
    // Clearing bumps the generation, so callbacks the old scenario queued return without running.
    ClearRunState();
    cameras_ = std::move(cameras);
    faults_ = faults;
    return true;
  } catch (const Bad& bad) {
    if (error) *error = bad.reason;
    return false;
  }
}

void World::ClearRunState() {
  // Queued callbacks compare their generation with this value at delivery, so bumping it cancels
  // all of them at once.
  ++generation_;
  handles_.clear();
  handlers_.clear();
  cameraHandles_.clear();
  faults_.clear();
  log_.clear();
  inlinePending_.clear();
  cameras_.clear();
}

// With no scenario pinned and no environment variable, the world starts empty. Failures are
// printed, and the previous scenario stays loaded.
uint32_t World::Start() {
  if (pinned_) return 0;  // a test installed the scenario
  const QByteArray path = qgetenv("REMOTE_SIM_SCENARIO");
  if (path.isEmpty()) {
    ClearRunState();
    return 0;
  }
  QFile file(QString::fromLocal8Bit(path));
  QString error;
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
  } else if (LoadScenario(file.readAll(), &error, QFileInfo(file).absolutePath())) {
    return 0;
  }
  std::fprintf(stderr, "simulated camera: scenario %s: %s\n", path.constData(), error.toLocal8Bit().constData());
  return 0x2;
}

// A null scenario unpins and clears. Scenario text loads and is pinned, so Start does not replace
// it. A failed load keeps the earlier scenario and its pin.
uint32_t World::ControlReset(const char* scenario) {
  uint32_t result = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threaded_ = true;
    QString error;
    if (!scenario) {
      pinned_.reset();
      ClearRunState();
    } else if (LoadScenario(QByteArray(scenario), &error)) {
      pinned_ = QByteArray(scenario);
    } else {
      std::fprintf(stderr, "simulated camera: scenario text: %s\n", error.toLocal8Bit().constData());
      result = 0x2;
    }
  }
  // A reset is a barrier: no callback of the old scenario runs after it.
  if (std::this_thread::get_id() != dispatcher_.get_id()) {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueSignal_.wait(lock, [this] { return !delivering_; });
  }
  return result;
}

Camera* World::CameraAt(int index) {
  return index >= 0 && index < static_cast<int>(cameras_.size()) ? &cameras_[index] : nullptr;
}

// Handles start at nextHandle_ and step by 0x10. Each entry holds kind, camera and a reference
// count that starts at 1.
uintptr_t World::NewHandle(int kind, int camera) {
  const uintptr_t h = nextHandle_;
  nextHandle_ += 0x10;
  handles_[h] = {kind, camera, 1};
  return h;
}

bool World::HandleOf(uintptr_t handle, int* kind, int* camera) const {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return false;
  if (kind) *kind = std::get<0>(it->second);
  if (camera) *camera = std::get<1>(it->second);
  return true;
}

// Retaining an unknown handle does nothing.
void World::RetainHandle(uintptr_t handle) {
  auto it = handles_.find(handle);
  if (it != handles_.end()) ++std::get<2>(it->second);
}

// Returns -1 for an unknown handle, otherwise the count that is left; the entry is erased when the
// count reaches 0.
int World::ReleaseHandle(uintptr_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return -1;
  const int left = --std::get<2>(it->second);
  if (left <= 0) handles_.erase(it);
  return left;
}

int World::LiveHandles(int kind) const {
  int n = 0;
  for (const auto& [handle, entry] : handles_)
    if (std::get<0>(entry) == kind) ++n;
  return n;
}

// An explicit accepts set wins, then range, then desc; with none of them every value passes. The
// range checks only the bounds, not the step: [0, 10, 5] accepts 3.
bool World::Accepts(const Property& p, int32_t value) {
  if (p.accepts) return p.accepts->contains(value);
  if (!p.range.isEmpty()) return value >= p.range[0] && value <= p.range[1];
  if (!p.desc.isEmpty()) return p.desc.contains(value);
  return true;
}

void World::SetThreaded(bool threaded) {
  std::lock_guard<std::mutex> lock(mutex_);
  threaded_ = threaded;
}

uint32_t World::AddFault(const QString& function, int nth, uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Rejects names that are not this SDK's entry points, a negative nth and code 0, returning 0x2.
  if (!IsEntryPoint(sdk_, function) || nth < 0 || code == 0) return 0x2;
  Fault f;
  f.function = function;
  f.nth = nth;
  f.code = code;
  faults_.append(f);
  return 0;
}

QByteArray World::CallLog() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.join(QLatin1Char('\n')).toUtf8();
}

// Callers hold mutex_ through Call. With cameraOnly, only faults bound to this camera match;
// otherwise faults with a negative camera also match. Each match counts as seen. The first fault
// whose nth is 0, or whose seen reaches nth, decides, and faults after it are not counted on that
// call.
uint32_t World::FaultFor(const char* name, int camera, bool cameraOnly) {
  for (Fault& f : faults_) {
    if (f.function != QLatin1String(name)) continue;
    if (cameraOnly ? f.camera != camera : (f.camera >= 0 && f.camera != camera)) continue;
    ++f.seen;
    if (f.nth == 0 || f.seen == f.nth) return f.code;
  }
  return 0;
}

// A negative delay means the camera's eventDelayMs. In unthreaded mode, a zero delay goes to
// inlinePending_, and the current Call delivers it after dropping the lock; anything else goes to
// the dispatcher.
void World::Raise(int camera, std::function<void()> deliver, int delayMs) {
  const Camera* c = CameraAt(camera);
  if (delayMs < 0) delayMs = c ? c->eventDelayMs : 0;
  if (!threaded_ && delayMs == 0) {
    inlinePending_.push_back(std::move(deliver));
    return;
  }
  Post(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(deliver));
}

// Each event's atMs counts from this call, not from the previous event.
void World::StartScript(int camera) {
  const Camera* c = CameraAt(camera);
  if (!c) return;
  for (const ScriptEvent& e : c->script)
    Post(std::chrono::steady_clock::now() + std::chrono::milliseconds(e.atMs),
         [this, camera, e] { DeliverScriptEvent(*this, camera, e); });
}

// Does nothing for a camera that is unknown or already disconnected, so the shutdown event is
// raised at most once per connection.
void World::Disconnect(int camera, std::function<void()> shutdownEvent) {
  Camera* c = CameraAt(camera);
  if (!c || !c->connected) return;
  c->connected = false;
  c->sessionOpen = false;
  Raise(camera, std::move(shutdownEvent));
}

void World::Post(std::chrono::steady_clock::time_point due, std::function<void()> deliver) {
  // The generation is captured when the callback is posted and compared, under mutex_, just before
  // it runs.
  const uint64_t generation = generation_;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    Timed t{due, order_++, [this, generation, deliver = std::move(deliver)] {
              {
                std::lock_guard<std::mutex> worldLock(mutex_);
                if (generation != generation_) return;  // a reset came between
              }
              deliver();
            }};
    // The new item goes before the first item due strictly later, so items due at the same time
    // run in the order they were posted.
    auto at = std::find_if(queue_.begin(), queue_.end(), [&](const Timed& q) { return q.due > t.due; });
    queue_.insert(at, std::move(t));
  }
  queueSignal_.notify_all();
}

void World::DispatchLoop() {
  std::unique_lock<std::mutex> lock(queueMutex_);
  while (!stopping_) {
    if (queue_.empty()) {
      queueSignal_.wait(lock);
      continue;
    }
    // The dispatcher sleeps until the front item is due. Any wake-up, such as a new earlier item
    // being posted, goes round the loop and re-checks the front.
    if (std::chrono::steady_clock::now() < queue_.front().due) {
      queueSignal_.wait_until(lock, queue_.front().due);
      continue;
    }
    Timed t = std::move(queue_.front());
    queue_.pop_front();
    // delivering_ is what ControlReset's barrier waits on; the notify after delivery wakes that
    // waiter.
    delivering_ = true;
    lock.unlock();
    t.deliver();  // never under a lock: it may call back in
    lock.lock();
    delivering_ = false;
    queueSignal_.notify_all();
  }
}

// Swaps the pending list out under the lock, then runs it unlocked, so a callback may open a new
// Call. Events raised meanwhile wait for the next drain.
void World::DeliverPendingInline() {
  std::vector<std::function<void()>> pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending.swap(inlinePending_);
  }
  for (auto& deliver : pending) deliver();
}

// lock_ takes the world mutex for the Call's whole lifetime. This first fault check matches faults
// bound to no camera as well as faults bound to this camera.
World::Call::Call(World& world, const char* name, QString arguments, int camera)
    : world_(world), lock_(world.mutex_), name_(name), arguments_(std::move(arguments)) {
  fault_ = world_.FaultFor(name_, camera, false);
}

// A fault found earlier is kept; one bound only to this camera applies only if none was found
// before.
void World::Call::SetCamera(int camera) {
  const uint32_t fault = world_.FaultFor(name_, camera, true);
  if (!fault_) fault_ = fault;
}

// Logs "name(arguments) = 0x" followed by the result as eight upper-case hex digits, such as
// 0x0000002A.
uint32_t World::Call::Result(uint32_t result) {
  result_ = result;
  logged_ = true;
  world_.log_.append(
      QStringLiteral("%1(%2) = 0x%3")
          .arg(QLatin1String(name_), arguments_, QStringLiteral("%1").arg(result, 8, 16, QLatin1Char('0')).toUpper()));
  return result;
}

// Logs the stored result if Result was never called. The lock is released before inline events
// run, so their callbacks can enter the world again.
World::Call::~Call() {
  if (!logged_) Result(result_);
  lock_.unlock();
  world_.DeliverPendingInline();
}

// The fault names a "prDatasetFault" may take; ParseCamera rejects any other.
QStringList PRDatasetFaults() {
  return {QStringLiteral("infoTruncated"), QStringLiteral("infoStringPastEnd"),    QStringLiteral("infoHugeCount"),
          QStringLiteral("descTruncated"), QStringLiteral("descHugeCount"),        QStringLiteral("descWrongWidth"),
          QStringLiteral("listHugeCount"), QStringLiteral("listUnterminatedName"), QStringLiteral("chunkTooLong")};
}

}  // namespace remote::sim
