// As qt_quick.h, plus the test frameworks every test file parses.
#pragma once

#include "qt_quick.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
