#pragma once

// How many more times the value dialog answers OK.
extern int null_host_passes;
