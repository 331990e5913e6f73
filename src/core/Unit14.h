#pragma once
// The progress window of long jobs and worker threads.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm14 : public TForm {
public:
    explicit TForm14(TComponent* owner);
    void FormCreate(TObject* sender);

    TLabel* Label1;    // progress line
    TButton* Button1;  // OK at the end of a job
};

extern TForm14* Form14;
