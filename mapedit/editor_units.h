// The editor's side of a definition: what the status line says of a cell in
// units, the scale that % makes, and values typed in units. Functions of the
// table's definition alone, so the editor's state can call them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "edit_operations.h"
#include "map_definition.h"
#include "map_table.h"

// "Engine speed 4100 rpm, Manifold pressure 56 kPa  1C = 17 deg" for a cell
// holding byte; nullopt when the definition leaves its table out.
std::optional<std::string> units_status(const TableDefinition& table, Cell cell, std::uint8_t byte);

// The scale that % makes: on the value in units where the definition gives
// the table a scale or an offset, else on the byte as without one.
EditOperation scale_operation(const TableDefinition& table, double percent);

// "17", "-4.5", "15.25": a decimal number as typed at a prompt (a value in
// units, a percentage's amount); nullopt otherwise.
std::optional<double> parse_decimal(std::string_view text);
