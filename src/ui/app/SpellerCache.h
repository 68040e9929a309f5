// The spellers of the process: one for each dictionary language, word list
// and dictionary folder, loaded the first time a window asks for it, as a job
// off the interface thread, and shared by every window after that.
#pragma once

#include "spelling/msSpelling.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace aq {
class IJobRunner;
} // namespace aq

using TSpellerReady = std::function<void(std::shared_ptr<aq::TMsSpeller> speller)>;

// ready follows with the speller: at once when it is loaded already,
// otherwise once the loading job (run by jobs, shown in its window) is done.
// It is not called when receiver has gone by then.
void RequestSpeller(const QString& language, const std::string& personalFile,
                    const std::string& dictionaryFolder, aq::IJobRunner& jobs, QObject* receiver,
                    TSpellerReady ready);

// Forgets every speller loaded (windows keep theirs): what a new process
// starts from, for tests that restart the application in one.
void ForgetLoadedSpellers();
