// The host's own text for an error number, kept apart for hosts that word it differently.
#pragma once

const char* host_error_text(int error_number);
