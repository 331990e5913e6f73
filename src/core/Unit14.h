#pragma once
// The progress window of long jobs and worker threads. A job shows it, reports its progress in
// the line, and either ends with a result the user closes with OK or hides it itself.
#include <string>

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

class TForm14 : public TForm {
public:
    explicit TForm14(TComponent* owner);
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormHide(TObject* sender);
    // OK: a job that ended asking for authorisation goes on to the re-authorisation.
    void Button1Click(TObject* sender);

    // The progress line; the window widens to hold it.
    void Progress(const std::string& text);
    // The job's result with the OK button, centred on the screen.
    void Finish(const std::string& text);

    TLabel* Label1;    // progress line
    TButton* Button1;  // OK at the end of a job
};

extern TForm14* Form14;
