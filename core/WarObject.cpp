#include "core/WarObject.h"

#include "core/Dispatcher.h"

std::list<TWarObject*> TWarObject::Objects;
unsigned TWarObject::NextSerial = 0;

TWarObject::TWarObject() : Serial(NextSerial++) { Objects.push_back(this); }

TWarObject::~TWarObject() {
    for (auto it = Objects.begin(); it != Objects.end();) {
        if (*it == this) {
            it = Objects.erase(it);
        } else {
            TWarObject* other = *it;
            ++it;
            other->ObjectDeleted(this);
        }
    }
    if (TWarDispatcher::Instance) TWarDispatcher::Instance->CheckEnd();
}

std::unique_ptr<TInfoRows> TWarObject::GetInfo() const { return std::make_unique<TInfoRows>(); }

void TWarObject::ObjectDeleted(TWarObject*) {}
