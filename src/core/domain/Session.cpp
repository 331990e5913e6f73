#include "core/domain/Session.h"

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

}  // namespace qlk::core
