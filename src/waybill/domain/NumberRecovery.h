#pragma once
// This program's number store and journal file on the session's order file, and the recovery of
// the numbers an earlier run could not write.
#include <string>

#include "waybill/domain/NumberStore.h"
#include "waybill/domain/StoreThread.h"

class TADOConnection;

namespace qlk::core {
struct ServerLink;
}

namespace qlk::waybill {

// The number store of the order file on `orders` for this program, on the server clock of `link`.
NumberStore StoreOf(TADOConnection& orders, const qlk::core::ServerLink& link);
// The same store as a batch run opens it on a connection of its own.
StorePlace StorePlaceOf(const TADOConnection& orders, const qlk::core::ServerLink& link);
// This program's journal file in its program folder `appDir`.
NumberJournalFile& ProcessJournal(const std::string& appDir);

// What the start asks when a recovery (`report`) left journal files or claims of other programs as
// they are, since those programs may still be numbering: 是 takes them all the same, 否 (the
// default) keeps them.
std::string NumbersPerhapsInUseQuestion(const RecoveryReport& report);

// Writes back what the journal files and table hold for orders that lack their numbers. Raises
// ESchemaMissing, writing nothing, when the order file has no journal yet.
RecoveryReport RecoverNumbers(TADOConnection& orders, const qlk::core::ServerLink& link, const std::string& appDir,
                              OthersToTake which = OthersToTake::Ended);

}  // namespace qlk::waybill
