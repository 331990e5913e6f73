/*
 * Passes one dataset's change reports on to the registered controls first and then to the source's
 * own events. Switching datasets moves the single listener over and tells the controls Reset.
 * Disabling the source silences the events only; the controls still hear every change.
 */
#include "DataSource.h"

TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    // Emptying the list before the calls means a control that removes its listener from sourceGone
    // does not disturb this loop.
    const auto controls = std::move(controls_);
    controls_.clear();
    for (const ControlListener& control : controls)
        if (control.sourceGone) control.sourceGone();
}

void TDataSource::SetDataSet(TDataSet* dataset) {
    if (dataset == dataset_) return;
    if (dataset_) dataset_->RemoveListener(listener_);
    dataset_ = dataset;
    listener_ = dataset_ ? dataset_->AddListener([this](DataChange change) { Changed(change); }) : 0;
    const auto controls = controls_;
    for (const ControlListener& control : controls) control.changed(DataChange::Reset);
}

int TDataSource::AddControlListener(std::function<void(DataChange)> listener, std::function<void()> sourceGone) {
    controls_.push_back({++lastControl_, std::move(listener), std::move(sourceGone)});
    return lastControl_;
}

void TDataSource::RemoveControlListener(int id) {
    std::erase_if(controls_, [id](const ControlListener& control) { return control.id == id; });
}

void TDataSource::Changed(DataChange change) {
    if (change == DataChange::Destroyed) {
        // Dropped before the controls are told, so DataSet() already gives null inside their
        // callbacks.
        dataset_ = nullptr;
        listener_ = 0;
    }
    const auto controls = controls_;
    for (const ControlListener& control : controls) control.changed(change);
    if (!enabled_) return;
    if (change == DataChange::StateChanged) {
        if (OnStateChange) OnStateChange(this);
    } else if (change != DataChange::Destroyed && OnDataChange) {
        OnDataChange(this, nullptr);
    }
}
