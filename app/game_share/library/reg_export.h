#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "game_share/library/reg_dump.h"
#include "game_share/pc_files.h"

namespace quillarene {

struct ProcessResult;

// Reads registry keys through "reg export" into a temporary file, which holds every value in
// UTF-16. "reg query" prints in the console's code page and writes "?" for the letters it
// lacks: on a Persian Windows (code page 720) the six letters پ چ ژ گ ک ی of a folder or a
// display name. Only values that can hold such text are read so; the others keep reg query.
class RegExport {
public:
    // Runs reg with these arguments through the owner's runner and time-out.
    using RunReg = std::function<void(const QStringList& arguments,
                                      std::function<void(const ProcessResult&)>)>;

    enum class Outcome {
        read,  // the key was exported and its file read
        // Nothing exported or read back: the console listing serves, and only it tells a key
        // that is not there. reg export also fails for its own file (a full drive, a TEMP
        // folder gone or on a drive not mounted), and says so in the PC's display language.
        unavailable,
    };
    using Done = std::function<void(Outcome, const QList<RegRecord>& records)>;

    // files: the PC's folders; the file goes to its TEMP (or TMP) folder.
    RegExport(PcFiles files, RunReg run);

    // The key and every key below it, in the file's order (the key itself first).
    void tree(const QString& key, Done done) const;

    // The records of an exported file's bytes, as parseRegDump reads a listing of the same keys
    // (trailing blanks dropped, empty values left out); nothing when they are not an export.
    static std::optional<QList<RegRecord>> recordsOf(const QByteArray& bytes);

private:
    PcFiles files_;
    RunReg run_;
};

// The value of name (any letter case) in the first record, trimmed; nothing when it is missing
// or empty.
std::optional<QString> firstRecordValue(const QList<RegRecord>& records, const QString& name);

}  // namespace quillarene
