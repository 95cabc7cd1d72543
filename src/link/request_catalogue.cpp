// The catalogue of poll requests, one row per RequestType.
#include "link/request_catalogue.h"

namespace trv {

namespace {

constexpr RequestInfo kCatalogue[] = {
    {1, 0, "ET_\r", 1},     {2, 0, "PACOS_\r", 0},  {3, 0, "PACMS_\r", 0},  {4, 0, "PACFS_\r", 0},
    {5, 1, "ET_\r", 0},     {6, 1, "PACOS_\r", 0},  {7, 1, "PACMS_\r", 0},  {8, 1, "PACFS_\r", 0},
    {9, 2, "ET_\r", 0},     {10, 2, "PACOS_\r", 0}, {11, 2, "PACMS_\r", 0}, {12, 2, "PACFS_\r", 0},
    {21, 1, "SEL_\r", 1},   {22, 2, "SEL_\r", 1},
    {31, 0, "ASR_\r", 0},   {32, 0, "BR_\r", 0},    {33, 0, "PS_\r", 0},    {34, 0, "LM_\r", 0},
    {35, 1, "AS_\r", 0},    {36, 1, "BR_\r", 0},    {37, 1, "PS_\r", 0},    {38, 1, "LM_\r", 0},
    {39, 1, "RFJ_\r", 0},   {40, 1, "LFE_\r", 0},
    {41, 2, "AS_\r", 0},    {42, 2, "BR_\r", 0},    {43, 2, "PS_\r", 0},    {44, 2, "LM_\r", 0},
    {45, 2, "RFJ_\r", 0},   {46, 2, "LFE_\r", 0},
    {50, 1, "PGM_\r", 0},   {51, 2, "PGM_\r", 0},
    {60, 1, "XFE_\r", 0},   {61, 2, "XFE_\r", 0},
    {70, 1, "LPE_\r", 0},   {71, 2, "LPE_\r", 0},
    {80, 1, "RSW_\r", 0},   {81, 2, "RSW_\r", 0},
};

}  // namespace

const RequestInfo* FindRequest(int requestType) {
  for (const RequestInfo& r : kCatalogue)
    if (r.type == requestType) return &r;
  return nullptr;
}

int DeviceOfRequest(int requestType) {
  const RequestInfo* r = FindRequest(requestType);
  return r ? r->device : -1;
}

}  // namespace trv
