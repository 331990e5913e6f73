#include "DataSource.h"

void TDataSource::SetDataSet(TDataSet* dataset) {
    if (dataset == dataset_) return;
    if (dataset_) dataset_->RemoveListener(listener_);
    dataset_ = dataset;
    listener_ = dataset_ ? dataset_->AddListener([this](DataChange change) { Changed(change); }) : 0;
    auto controls = controls_;
    for (auto& [id, control] : controls) control(DataChange::Reset);
}

int TDataSource::AddControlListener(std::function<void(DataChange)> listener) {
    controls_.emplace_back(++lastControl_, std::move(listener));
    return lastControl_;
}

void TDataSource::RemoveControlListener(int id) {
    std::erase_if(controls_, [id](const auto& entry) { return entry.first == id; });
}

void TDataSource::Changed(DataChange change) {
    if (change == DataChange::Destroyed) {
        dataset_ = nullptr;
        listener_ = 0;
    }
    auto controls = controls_;
    for (auto& [id, control] : controls) control(change);
    if (!enabled_) return;
    if (change == DataChange::StateChanged) {
        if (OnStateChange) OnStateChange(this);
    } else if (change != DataChange::Destroyed && OnDataChange) {
        OnDataChange(this, nullptr);
    }
}
