#pragma once
// Headers nearly every test file includes, compiled once for all test programs (a precompiled
// header, tests/CMakeLists.txt). winsock2.h comes before windows.h, as it must.
#include <winsock2.h>
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
