export { hostBridge, invokeCommand } from './invoke';
export type { HostBridge, InvokeArgs, InvokeOptions } from './invoke';
export { StreamChannel } from './channel';
export { HostResource } from './resource';
