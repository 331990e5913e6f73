/*
 * Wires up the databases, HTTP clients and order list of one run, and tracks whether the data
 * files were switched under it. KnowData and KnowArchive set up what DataSwitched asks and
 * AcceptData renews.
 */
#include "core/domain/Session.h"

#include "core/domain/Station.h"

namespace qlk::core {

Session::Session() {
    for (TIdHTTP* client : {makerClient_.get(), routerClient_.get()})
        client->Request()->SetContentType("application/x-www-form-urlencoded;charset=gbk");
    listQuery_->SetConnection(orderConnection_.get());
    shopTable_->SetConnection(orderConnection_.get());
    shopTable_->SetTableName("tuser");
    listDriver_->SetProviderDataSet(listQuery_.get());
    listBuffer_->SetDataDriver(listDriver_.get());
}

// The order connection must name its file by now, as the folder is taken from it.
void Session::TakePlaceOnData() {
    placeOnData_ = Station::HoldLife(Station::ThisProcess().id, orderConnection_->DatabaseFile().parent_path());
}

void Session::KnowData() { knownData_ = std::make_unique<qlk::data::KnownData>(*orderConnection_); }

void Session::KnowArchive() { knownArchive_ = std::make_unique<qlk::data::KnownData>(*backupConnection_); }

// A file not yet known counts as not switched.
bool Session::DataSwitched() {
    return (knownData_ && knownData_->Switched()) || (knownArchive_ && knownArchive_->Switched());
}

void Session::AcceptData() {
    for (qlk::data::KnownData* known : {knownData_.get(), knownArchive_.get()})
        if (known) known->Accept();
    // Counted last, so an Accept that throws leaves the turn unchanged.
    ++dataTurn_;
}

void Session::ReadListAgain() {
    TMemTableEh& buffer = ListBuffer();
    // Taken before the close; 0 means there is no row to go back to.
    const int row = buffer.Active() ? buffer.RecNo() : 0;
    // The old rows go first: a long list is never held twice.
    buffer.Close();
    ListQuery().Close();
    ListQuery().Open();
    buffer.Open();
    if (row > 0) buffer.SetRecNo(row);
}

}  // namespace qlk::core
