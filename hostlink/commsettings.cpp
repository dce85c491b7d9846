/*
 * Keeps the one process-wide communication settings record and stores it in a file as five
 * length-prefixed, ciphered fields. parse reads the fields in the order serialize writes them. It
 * stops at the first length it cannot read, so that field and all later ones keep their blank
 * defaults. save replaces the file through soundsave.
 */
#include "hostlink/commsettings.h"

#include "app/core/cp1252.h"
#include "app/core/locations.h"
#include "app/core/quickpak.h"
#include "app/core/soundsave.h"

#include <QDir>
#include <QFile>

namespace vandrel {

const QString CommSettings::ViaInternet = QStringLiteral(">>VIA INTERNET<<");

bool CommSettings::viaInternet() const
{
    return modem_.trimmed().compare(ViaInternet, Qt::CaseInsensitive) == 0;
}

QString CommSettings::fit(const QString& value, int length)
{
    // Cuts first, then pads. With length 6, "Zmodem1" becomes "Zmodem" and "OB" becomes "OB"
    // followed by four blanks.
    return value.left(length).leftJustified(length, QLatin1Char(' '));
}

CommSettings& commSettings()
{
    // Built on the first call; every later caller shares the same object.
    static CommSettings record;
    return record;
}

namespace commsettingsfile {
namespace {

const QByteArray cipherKey = "tmr8;1";
constexpr int maxStoredLength = 99;

QByteArray cipher(QByteArray text)
{
    // Used in both directions: serialize applies it to plain values and parse applies it to the
    // stored bytes.
    quickpak::Encrypt2(text, cipherKey);
    return text;
}

} // namespace

QString fileName()
{
    return QDir(locations::windowsDirectory()).filePath(QStringLiteral("VANDREL4.SET"));
}

bool exists()
{
    return QFile::exists(fileName());
}

CommSettings parse(const QByteArray& bytes)
{
    CommSettings s;
    void (CommSettings::*setters[])(const QString&) = {
        &CommSettings::setTelephoneNumber, &CommSettings::setModemName, &CommSettings::setAccessCode,
        &CommSettings::setPrivateCode, &CommSettings::setFileTransfer};
    qsizetype pos = 0;
    for (auto setter : setters) {
        // Fewer than two bytes left for a length: this field and every later one keep their blank
        // defaults.
        if (pos + 2 > bytes.size())
            break;
        const QByteArray digits = bytes.mid(pos, 2);
        if (!std::isdigit(static_cast<unsigned char>(digits[0])) ||
            !std::isdigit(static_cast<unsigned char>(digits[1])))
            break; // not a length: the rest cannot be placed
        const int length = digits.toInt();
        pos += 2;
        if (pos + length > bytes.size())
            break;
        (s.*setter)(cp1252::toUnicode(cipher(bytes.mid(pos, length))));
        pos += length;
    }
    return s;
}

QByteArray serialize(const CommSettings& s)
{
    QByteArray out;
    for (const QString* field : {&s.telephoneNumber(), &s.modemName(), &s.accessCode(), &s.privateCode(),
                                 &s.fileTransfer()}) {
        // Trimming keeps the blank padding out of the file. A 120-character modem name is stored
        // as "99" followed by its first 99 bytes.
        const QByteArray value = cp1252::fromUnicode(field->trimmed()).left(maxStoredLength);
        out += QByteArray::number(value.size()).rightJustified(2, '0');
        out += cipher(value);
    }
    return out;
}

CommSettings load()
{
    QFile file(fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll());
}

bool save(const CommSettings& settings, int* error)
{
    // Beside the old file, checked, then renamed: a full disk keeps the old settings.
    const int result = soundsave::replaceFile(fileName(), serialize(settings));
    if (error)
        *error = result;
    return result == 0;
}

} // namespace commsettingsfile
} // namespace vandrel
