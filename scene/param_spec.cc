#include "scene/param_spec.h"

namespace molt {

namespace {

// Constant-initialised, so tables may register from static initialisers in any order.
constinit ParamTableReg* g_param_tables = nullptr;

}  // namespace

ParamTableReg* ParamTableList() { return g_param_tables; }

void RegisterParamTable(ParamTableReg* node) {
  for (ParamTableReg* n = g_param_tables; n != nullptr; n = n->next) {
    if (n == node) return;
  }
  node->next = g_param_tables;
  g_param_tables = node;
}

}  // namespace molt
