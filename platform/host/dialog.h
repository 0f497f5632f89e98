// Headless dialog model for non-Windows hosts.
#pragma once
