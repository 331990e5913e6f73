#pragma once
// Links data-aware controls to a dataset and reports its changes.
#include <functional>
#include <vector>

#include "platform/data/DataSet.h"
#include "platform/text/Classes.h"

using TDataChangeEvent = std::function<void(TObject* sender, TField* field)>;

class TDataSource : public TObject {
public:
    TDataSource() = default;
    ~TDataSource() override;
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataset_; }
    void SetDataSet(TDataSet* dataset);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    TDataSetState State() const { return dataset_ ? dataset_->State() : dsInactive; }

    // Scrolling, opening, closing and posting; a field change passes the field when known.
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnStateChange;
    // For the data-aware controls: every change of the dataset, a new dataset (Reset) and the
    // dataset's destruction. `sourceGone` runs when this source is destroyed before the control
    // (a form's own members go before its controls), so the control forgets it. The returned
    // number removes the listener.
    int AddControlListener(std::function<void(DataChange)> listener, std::function<void()> sourceGone = {});
    void RemoveControlListener(int id);

private:
    void Changed(DataChange change);
    TDataSet* dataset_ = nullptr;
    int listener_ = 0;
    bool enabled_ = true;
    struct ControlListener {
        int id;
        std::function<void(DataChange)> changed;
        std::function<void()> sourceGone;
    };
    std::vector<ControlListener> controls_;
    int lastControl_ = 0;
};
