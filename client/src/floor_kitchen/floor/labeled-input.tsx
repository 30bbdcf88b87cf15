export { LabeledInput } from '@/ui';
