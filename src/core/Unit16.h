#pragma once
// The users window. This is the stand-in until users and rights are built: its creation opens
// the users, fills the login list and shows the login dialog modally.
#include "platform/data/ADO.h"
#include "platform/data/MemTableEh.h"
#include "platform/vcl/Forms.h"

class TForm16 : public TForm {
public:
    explicit TForm16(TComponent* owner);
    void FormCreate(TObject* sender);

    TADOQuery* ADOQuery1;
    TDataSetDriverEh* DataSetDriverEh1;
    TMemTableEh* MemTableEh1;  // its current row is the logged-in user's rights row
    int MainAccountMode = 0;

private:
    std::unique_ptr<TADOQuery> query_;
    std::unique_ptr<TDataSetDriverEh> driver_;
    std::unique_ptr<TMemTableEh> users_;
};

extern TForm16* Form16;
