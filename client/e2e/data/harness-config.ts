import { apiClient } from '@/core/api-client';

// Runs before the data services start, as the session restore does in the application.
const config = localStorage.getItem('e2e_api_config');
if (config) apiClient.setConfig(JSON.parse(config));
