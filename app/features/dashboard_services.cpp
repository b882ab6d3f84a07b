/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "features/dashboard_services.h"

namespace quillarene {

DashboardServices::DashboardServices(QObject* parent) : QObject(parent) {}

}  // namespace quillarene
